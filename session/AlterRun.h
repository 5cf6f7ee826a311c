// Alter: the edit panel read once and checked as the window checks it, then the change sent to
// the selected device and its answer shown.
#pragma once

#include <QString>
#include <array>
#include <optional>
#include <variant>

#include "change/AddressChange.h"
#include "protocol/MacAddress.h"
#include "session/FormContext.h"

namespace dorix {

// The edit panel's texts, as typed.
struct AlterPanel {
  std::array<QString, kOctetFields> address, mask, gateway;
  QString softwareIp, softwarePort, terminalId;

  static AlterPanel Read(const FormView& view);
};

// Why the panel cannot be sent, and the group of fields set back to "0" once it has been read.
struct AlterRefusal {
  enum class Reason { Address, Mask, Gateway, SoftwarePort, SoftwareIp, TerminalId };
  Reason reason;
  std::optional<FieldGroup> reset;
  // What the setting's reader said, for the settings that are not addresses.
  QString detail;

  // The message the window shows.
  QString Text() const;
};

// The checks of the edit panel, in their order, for the device with this MAC: the change to
// send, or why not. A text that is no number where one is needed raises the conversion error.
using AlterCheck = std::variant<AlterPlan, AlterRefusal>;
AlterCheck CheckAlter(const AlterPanel& panel, MacAddress mac);

// A search heard devices after Alter sent changes: each of Alter's entries whose device is among
// `heard` gets its verdict in the journal, "As sent" or "Not as sent: address still 10.98.1.60"
// (by its latest answer against what it was sent), and the device's row in `shown` says so. Gives
// what could not be recorded.
QStringList JudgeAltered(FormState& state, const DeviceList& heard, DeviceList& shown);

class AlterRun {
 public:
  explicit AlterRun(const FormContext& context) : c_(context) {}

  // Alter's click: the panel checked, what to ask asked, the change recorded in the journal and
  // sent from every local address, and the device's answer shown (and recorded). A change that
  // cannot be recorded is not sent, and the box says why.
  void Alter();

 private:
  FormContext c_;
};

}  // namespace dorix
