// Alter: sends the edited settings to the selected device and reports its answer.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

#include "protocol/MacAddress.h"
#include "protocol/Messages.h"
#include "search/ReplyStore.h"
#include "session/FormContext.h"

namespace dorix {

inline constexpr int kAlterWaitMs = 300;

namespace msg {
inline constexpr const char* kAddressIllegal = "The format of IP Address field is illegal ";
inline constexpr const char* kMaskIllegal = "The format of Sub Mask field is illegal ";
inline constexpr const char* kGatewayIllegal = "The format of Gateway field is illegal ";
inline constexpr const char* kSoftwarePortRange = "The Software Port must be a number from 0 to 65535.";
inline constexpr const char* kTerminalIdRange = "The Terminal ID must be a number from 0 to 65535.";
inline constexpr const char* kSoftwareIpTooLong = "The Software IP can hold at most 64 characters.";
inline constexpr const char* kSoftwareIpCharacters =
    "The Software IP holds a character the device cannot store (only Latin-1 characters can be sent).";
inline constexpr const char* kFailure = "Failure !";
inline constexpr const char* kSuccess = "Success ! Please Refresh Again After 5 Seconds !";
inline constexpr const char* kNoDeviceSelected =
    "Select a device in the table first: Alter sends the settings to the selected device.";
inline constexpr const char* kTableBeforeChange =
    "The table is from before the change: search again (Refresh) once the device has restarted, then select it "
    "in the table.";
inline constexpr const char* kNoAnswer =
    "No device answered the change. It may not have been applied: search again to check.";
inline constexpr const char* kNoLocalAddress =
    "The change was not sent: this computer has no IPv4 address to send it from.";
}  // namespace msg

// What the panel asks for, checked: the message and its form.
struct AlterPlan {
  AlterSettings settings;
  AlterForm form = AlterForm::Full;
};

// Why the panel cannot be sent, and the group of fields set back to "0" once it has been read.
struct AlterRefusal {
  enum class Reason { Address, Mask, Gateway, SoftwarePort, SoftwareIpCharacters, SoftwareIpTooLong, TerminalId };
  Reason reason;
  std::optional<FieldGroup> reset;

  // The message the window shows.
  QString Text() const;
};

// The checks of the edit panel, in their order, for the device with this MAC: the change to
// send, or why not. Touches nothing. A text that is no number where one is needed raises the
// conversion error.
using AlterCheck = std::variant<AlterPlan, AlterRefusal>;
AlterCheck CheckAlter(const FormView& view, MacAddress mac);

// How a change that was sent ended.
enum class AlterOutcome {
  Accepted,  // a device answered that it took the change
  Refused,   // a device answered that it refused it
  NoAnswer,  // sent, and no device answered
  NotSent,   // this computer had no address to send it from
};
// The message the window shows; empty where the failure is said elsewhere.
QString AlterOutcomeText(AlterOutcome outcome);

class AddressChange {
 public:
  AddressChange(const FormContext& context, ReplyStore& store) : c_(context), store_(store) {}

  void Alter();

 private:
  // What to ask about before sending: who holds the new address already, and what the table
  // would mark on the new settings. Empty when nothing.
  QStringList Doubts(const AlterPlan& plan, MacAddress mac);
  // Sends the message once from each local address and reports the device's answer.
  void Send(const std::vector<std::uint8_t>& message);

  FormContext c_;
  ReplyStore& store_;
};

}  // namespace dorix
