// The address change of one device: the message sent from every local address, and the
// device's answer.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

#include "commissioning/AddressHolders.h"
#include "interfaces/Passes.h"
#include "journal/JournalEntry.h"
#include "protocol/MacAddress.h"
#include "protocol/Messages.h"
#include "search/Engine.h"

namespace dorix {

inline constexpr int kAlterWaitMs = 300;

namespace msg {
inline constexpr const char* kAddressIllegal = "The format of IP Address field is illegal ";
inline constexpr const char* kMaskIllegal = "The format of Sub Mask field is illegal ";
inline constexpr const char* kGatewayIllegal = "The format of Gateway field is illegal ";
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

// A change to send, checked: the message and its form.
struct AlterPlan {
  AlterSettings settings;
  AlterForm form = AlterForm::Full;
};

// How a change that was sent ended.
enum class AlterOutcome {
  Accepted,  // a device answered that it took the change
  Refused,   // a device answered that it refused it
  NoAnswer,  // sent, and no device answered
  NotSent,   // this computer had no address to send it from
};
// The message the window shows; empty where the failure is said elsewhere.
QString AlterOutcomeText(AlterOutcome outcome);

struct ChangeResult {
  // Nothing when every address failed, or when the change could not be recorded: Troubles() says
  // why.
  std::optional<AlterOutcome> outcome;
  // The journal's entry of the change, with the answer recorded; nothing when it could not be
  // recorded, and then nothing was sent.
  std::optional<JournalEntry> entry;
  // Why the change could not be recorded and so was not sent; empty when it was recorded.
  QString notRecorded;
  // What of the answer or the verdict could not be recorded after the change left.
  QStringList unrecorded;
  // Sent from at least one local address.
  bool sent = false;
  QStringList lost;
  PassFailures passes;

  // The local addresses the change was not sent from and why, one text a box; empty when none.
  QStringList Troubles() const;
};

// How a change comes to be sent, for its journal entry: by whom, and what the device answered
// before it (nothing when not known).
struct ChangeOrigin {
  SentBy by = SentBy::Alter;
  std::optional<DeviceRecord> before;
  QString undoes;  // Undo only: the entry it undoes
};

// Records the change in the engine's journal, then sends it by broadcast once from every local
// address that can broadcast, within one wait, and gives the device's answer, which the entry
// records at once; a change that went from no address is completed as not sent. Only answers
// to this change count. Takes the inventory again first. Nothing is sent when the change cannot
// be recorded (the journal's disk full, or the engine has none): `notRecorded` says why.
ChangeResult SendChange(const Engine& engine, const AlterPlan& plan, const ChangeOrigin& origin);

// What to ask about before sending a change to the device with this MAC: that no device has such
// a MAC, who holds the new address already, and what the table would mark on the new settings,
// in its words. Empty when nothing.
QStringList ChangeDoubts(const AlterPlan& plan, const std::vector<AddressHolder>& holders);

}  // namespace dorix
