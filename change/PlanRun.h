// An address plan applied to many devices, and verified device by device.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "commissioning/AddressPlan.h"
#include "interfaces/Passes.h"
#include "protocol/Datagram.h"
#include "search/ReplyStore.h"
#include "session/FormContext.h"

namespace dorix {

// A device is asked again after this long when it has not answered; three searches in all.
inline constexpr int kVerifySearches = 3;
inline constexpr int kVerifyGapMs = 7000;

// What the dialog shows and asks while a plan runs.
struct PlanRunHooks {
  // "Sending 3 of 20", "Restarting: 4 s", "Searching (1 of 3)".
  std::function<void(const QString&)> progress;
  // "Stop" was clicked: sending ends after the current device, the countdown and the searches
  // at once.
  std::function<bool()> stopAsked;
};

// How one device of the plan answered the search after its restart.
struct Verdict {
  enum class Kind {
    Confirmed,    // it answered with every setting planned
    NotApplied,   // it answered from its old address: the change did not take
    Different,    // it answered with other settings than planned
    NoAnswer,     // it did not answer
    NotVerified,  // stopped before any search: nothing is known
  };
  Kind kind = Kind::NoAnswer;
  // What differs: "address 10.77.1.99 (planned 10.77.1.20)", one per setting.
  QStringList differences;

  // "Confirmed", "Not applied", "Different: address ... (planned ...), ...", "No answer",
  // "Not verified".
  QString Text() const;
  bool operator==(const Verdict&) const = default;
};

Verdict JudgeRow(const AddressPlan& plan, const PlanRow& row, const std::optional<DeviceRecord>& answer);
// "18 confirmed, 1 not applied, 1 no answer": the confirmed always, the others when any.
QString ResultSummary(const std::vector<Verdict>& results);

class PlanRun {
 public:
  PlanRun(const FormContext& context, ReplyStore& store) : c_(context), store_(store) {}

  // Sends each device of the plan its full change (its own address and terminal ID, the common
  // settings), from every local address that can broadcast, back to back with no wait between
  // devices; then one collecting wait. Gives how many devices were sent their change: all,
  // unless Stop ended it after a device, or no address could send.
  int Apply(const AddressPlan& plan, const PlanRunHooks& hooks);

  // Waits the plan's restart time, then searches by broadcast from every address, up to three
  // times, until every device of the first `sent` rows has answered; gives each of those rows
  // its result, in plan order. The table then lists what the searches found, as Refresh would.
  std::vector<Verdict> Verify(const AddressPlan& plan, int sent, const PlanRunHooks& hooks);

 private:
  FormContext c_;
  ReplyStore& store_;
};

}  // namespace dorix
