// The undo of changes the journal holds: each device chosen is given back the settings it had
// before, through the plan run with its rounds and verdicts, which records the undo in its turn.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <vector>

#include "change/PlanRun.h"
#include "commissioning/AddressHolders.h"
#include "devices/Device.h"
#include "journal/History.h"
#include "platform/AddressProbe.h"

namespace dorix {

// The entries of the newest run in the history: the newest entry and every other of its run (a
// plan's devices; a single change alone), newest first.
std::vector<const JournalEntry*> LastRun(const History& history);

// One device of an undo.
struct UndoRow {
  enum class State {
    Ready,            // it is given back what it had before
    ChangedSince,     // it no longer has what the entry left: undone only when the user confirms it
    AlreadyAsBefore,  // it already has what it had before: nothing is sent
    NotFound,         // the search did not hear it: nothing is sent
    BeforeUnknown,    // what it had before is not on record: nothing to give back
    NotSent,          // the entry's change never left: nothing to undo
    AddressHeld,      // its old address is another's now: never given back
  };
  // The oldest entry chosen for the device: what it had before is given back. Later ones chosen
  // for the same device are undone with it (`alsoUndoes`, newest first); the newest of them is
  // what the device should still have.
  JournalEntry entry;
  QStringList alsoUndoes;
  JournalEntry newest;
  std::optional<Device> device;  // as the search heard it now
  State state = State::Ready;
  // What is given back ("IP Address 10.77.1.40 → 10.77.1.21"), or why not: "Changed since:
  // gateway 10.77.1.254 (sent 10.77.1.1)", "10.77.1.21 is already the address of ...: not given
  // back".
  QString why;
  std::optional<AlterSettings> settings;  // what it had before: what it is sent

  // Sent when Ready, or ChangedSince and confirmed.
  bool Sendable() const { return state == State::Ready || state == State::ChangedSince; }
};

struct UndoPlan {
  std::vector<UndoRow> rows;
  int restartWaitSeconds = 5;

  // The rows that are changed since and wait for the user's word.
  std::vector<std::size_t> ToConfirm() const;
};

// The undo of the entries chosen, against what the search found now and who holds which address.
// Every new address (the old one given back) is asked of the links too: one another host answers
// for is never given back.
UndoPlan PlanUndo(const std::vector<const JournalEntry*>& chosen, const DeviceList& found,
                  const std::vector<AddressHolder>& holders, AddressProbe& probe, int restartWaitSeconds);

// The plan the plan run sends: the Ready rows, and the ChangedSince rows whose MAC the user
// confirmed; every other row unplanned, saying why. Row i of the plan is row i of the undo.
AddressPlan UndoAddressPlan(const UndoPlan& undo, const std::set<MacAddress>& confirmed);

// Per row of the plan UndoAddressPlan makes, the id of the entry it undoes: what the plan run
// records in each undo entry's "undoes" (PlanRun with SentBy::Undo).
std::vector<QString> UndoneEntries(const UndoPlan& undo);

}  // namespace dorix
