// Finding the devices: Refresh, STOP and the search run itself.
#pragma once

#include <QString>
#include <cstdint>
#include <span>

#include "discovery/FormContext.h"

namespace dorix {

inline constexpr int kSearchWaitMs = 500;
inline constexpr int kSweepHostWaitMs = 100;

// The check Refresh makes of the typed address: four parts joined by ".", each a number from
// 0 to 255. False when it fails; a part that is no number raises the conversion error.
bool SearchAddressValid(const QString& text);

class SearchRun {
 public:
  explicit SearchRun(const FormContext& context) : c_(context) {}

  // Empties the table and the edit panel, searches from every usable local address in the mode
  // of the Search box, and lists the devices that answered.
  void SearchDORIX();
  // Refresh: checks a typed address, runs the search and puts the window back to normal.
  void IPRefreshClick();
  // STOP: ends a running sweep after its current host.
  void BitBtn1Click() { c_.state.Scanning = false; }

 private:
  void Send(std::span<const std::uint8_t> request);
  void Sweep(const QString& base, std::span<const std::uint8_t> request);
  void RestoreNormalState();

  FormContext c_;
};

}  // namespace dorix
