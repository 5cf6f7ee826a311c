// The main window's controls, as the search run and the address change see them. The window
// implements this; tests put a plain object in its place.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <compare>

#include "table/StringGrid.h"

namespace dorix {

// The edit panel's three rows of four octet fields, first octet to last.
enum class FieldGroup { Address, Mask, Gateway };
inline constexpr std::array<FieldGroup, 3> kFieldGroups = {FieldGroup::Address, FieldGroup::Mask, FieldGroup::Gateway};
inline constexpr int kOctetFields = 4;

// One of the window's text fields: an octet field of a group, or a field of its own.
struct Field {
  enum class Kind { Octet, Mac, SoftwareIp, SoftwarePort, TerminalId, SweepAddress };
  Kind kind = Kind::Mac;
  FieldGroup group = FieldGroup::Address;  // octet fields only
  int octet = 0;                           // octet fields only: 0 to 3

  static constexpr Field Octet(FieldGroup g, int i) { return {Kind::Octet, g, i}; }
  static const Field Mac, SoftwareIp, SoftwarePort, TerminalId, SweepAddress;

  constexpr auto operator<=>(const Field&) const = default;
};
inline constexpr Field Field::Mac{Field::Kind::Mac};
inline constexpr Field Field::SoftwareIp{Field::Kind::SoftwareIp};
inline constexpr Field Field::SoftwarePort{Field::Kind::SoftwarePort};
inline constexpr Field Field::TerminalId{Field::Kind::TerminalId};
inline constexpr Field Field::SweepAddress{Field::Kind::SweepAddress};

class FormView {
 public:
  virtual ~FormView() = default;
  virtual StringGrid& Grid() = 0;
  virtual QString Text(Field field) const = 0;
  virtual void SetText(Field field, const QString& text) = 0;
  // RadioButton2, "Specific IP Address".
  virtual bool SpecificAddressChecked() const = 0;
  // ProgressBar1: how many hosts of the sweep have been asked.
  virtual int SweepProgress() const = 0;
  virtual void SetSweepProgress(int hosts) = 0;
  // Searching: Exit, Alter, the table and the Search box disabled, STOP in Refresh's place.
  virtual void SetSearching(bool searching) = 0;
  // The memo: its first, empty line and then these.
  virtual void ShowReport(const QStringList& lines) = 0;
  // The line under the progress bar: what changed since the search before, and which devices.
  virtual void ShowSearchChanges(const QString& summary, const QStringList& details) = 0;

  // The four texts of a group of octet fields, and all four set at once.
  std::array<QString, kOctetFields> OctetTexts(FieldGroup group) const {
    std::array<QString, kOctetFields> texts;
    for (int i = 0; i < kOctetFields; ++i) texts[i] = Text(Field::Octet(group, i));
    return texts;
  }
  void SetOctetTexts(FieldGroup group, const std::array<QString, kOctetFields>& texts) {
    for (int i = 0; i < kOctetFields; ++i) SetText(Field::Octet(group, i), texts[i]);
  }
};

}  // namespace dorix
