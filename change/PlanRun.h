// An address plan applied to many devices and verified device by device, in rounds.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "commissioning/AddressPlan.h"
#include "devices/Device.h"
#include "interfaces/Passes.h"
#include "journal/JournalEntry.h"
#include "protocol/Datagram.h"
#include "search/Engine.h"

namespace dorix {

// Devices still at their old address, or not heard, get their change again: in all, up to this
// many rounds of send, restart wait and check.
inline constexpr int kPlanRounds = 3;
// A check searches again after this long while a device sent its change has not answered; three
// searches in all.
inline constexpr int kVerifySearches = 3;
inline constexpr int kVerifyGapMs = 7000;

// What the dialog shows and asks while a plan runs.
struct PlanRunHooks {
  // "Sending 3 of 20", "Round 2 of 3: sending 1 of 4", "Restarting: 4 s", "Searching (1 of 3)".
  std::function<void(const QString&)> progress;
  // "Stop" was clicked: sending ends after the current device, the countdown and the searches
  // at once.
  std::function<bool()> stopAsked;
};

// How one device of the plan answered the checks after its restart: by its latest answer.
struct Verdict {
  enum class Kind {
    Confirmed,         // it answered with every setting it was sent
    ConfirmedOnTwo,    // confirmed, and two devices answer as its MAC with those settings
    NotApplied,        // it answered from its old address: the change did not take
    Different,         // it answered with other settings than it was sent
    AnsweredTwice,     // its MAC answered with two different records in one check
    Clash,             // its planned address is also another's
    NoAnswer,          // it did not answer
    NotVerified,       // stopped before the check after its latest change: nothing is known of it since
    NotSent,           // its change never went out: details say why (not planned, Stop, no address)
    AlreadyAsPlanned,  // its settings already were what it would be sent: nothing was sent
  };
  Kind kind = Kind::NotSent;
  // Different: what differs, "address 10.77.1.99 (planned 10.77.1.20)" one per setting.
  // Clash: who else holds the address. Not sent: why. Confirmed on two: "two devices answer as
  // <MAC>: both now hold <address>".
  QStringList details;

  // The text of the Result column: "Confirmed", "Not applied", "Different: ...", "Answered twice:
  // ...", "Clash: 10.77.1.24 is also held by ...", "No answer", "Not verified", "Not sent: ...", "Already as planned".
  QString Text() const;
  bool operator==(const Verdict&) const = default;
};

// A device's latest answer in the checks, and whether its MAC answered differently in that check.
struct CheckedAnswer {
  DeviceRecord record;
  bool answeredDifferently = false;
  // More answers with this record than one device gives: two devices answer as its MAC.
  bool answeredAsTwo = false;
};

// Judges one planned row by its latest answer, and what else answered from its address.
Verdict JudgeRow(const PlanRow& row, const std::optional<CheckedAnswer>& answer);

struct PlanResult {
  // Per row of the plan: its verdict; nothing for a row that was not planned.
  std::vector<std::optional<Verdict>> verdicts;
  int rounds = 0;  // rounds whose changes went out
  // The devices the checks heard, each by its latest answer, in the order they were first
  // heard; nothing when Stop came before any check (nothing is known then).
  std::optional<DeviceList> checked;
  // The devices sent a change, in the plan's order.
  std::vector<MacAddress> sent;
  // What could not be used and why (local addresses the changes or the checks did not go
  // from, a journal that could not be written), one text a box.
  QStringList troubles;
  // Per row of the plan: its journal entry, completed with its verdict; nothing for a row that
  // was not planned, and for every row when the changes could not be recorded.
  std::vector<std::optional<JournalEntry>> entries;
  // Why the changes could not be recorded, and so none was sent; empty when they were.
  QString notRecorded;

  // "18 confirmed, 1 not applied, 1 no answer, in 2 rounds": the confirmed always, the others
  // when any.
  QString Summary() const;
};

// The journal's verdict of a plan's verdict; nothing for "Already as planned" (nothing sent).
std::optional<JournalVerdict::Kind> JournalKind(Verdict::Kind kind);

class PlanRun {
 public:
  // Each change is recorded in the engine's journal as sent `by` this; an undo's rows name the
  // entries they undo in `undoes` (by the plan's row).
  PlanRun(const Engine& engine, SentBy by, std::vector<QString> undoes = {})
      : e_(engine), by_(by), undoes_(std::move(undoes)) {}

  // Sends each planned device its full change (what it was planned, its own values where a
  // field was left empty), from every local address that can broadcast, back to back; waits the
  // plan's restart time; checks by broadcast search, up to three times while a device sent its
  // change has not answered; judges every device by its latest answer. Devices still at their
  // old address, or not heard, get their change again, up to three rounds in all. Every planned
  // device's change is recorded in the journal, all in one write, before the first is sent, and
  // completed with its verdict at the end; when they cannot be recorded nothing is sent, and
  // `notRecorded` and the troubles say why. A planned
  // address that another MAC answers from, or a neighbour holds while the device was not heard
  // there, is a clash. The result holds every device the checks heard, each by its latest
  // answer.
  PlanResult Run(const AddressPlan& plan, const PlanRunHooks& hooks);

 private:
  // One round's sends for these rows; gives the rows sent (fewer when Stop came, none when no
  // address could send).
  std::vector<std::size_t> Send(const AddressPlan& plan, const std::vector<std::size_t>& rows, int round,
                                const PlanRunHooks& hooks, QStringList& troubles);

  Engine e_;
  SentBy by_;
  std::vector<QString> undoes_;
};

}  // namespace dorix
