// dorix undo: its options, its help, the reading of its line, and what it does.
#include "change/Undo.h"
#include "commissioning/LinkCheck.h"
#include "console/CommandLine.h"
#include "console/Output.h"
#include "console/PlanTime.h"
#include "console/Plans.h"
#include "console/Runs.h"
#include "console/Session.h"
#include "journal/History.h"
#include "journal/Journal.h"
#include "platform/ErrorText.h"

namespace dorix::console {
namespace {

// Built before either user needs it: Read asks the given line about these same option objects, and
// UndoCommandLine lists them for the help, so what is offered and what is read cannot drift apart.
struct UndoOptions {
  QCommandLineOption last{QStringLiteral("last"),
                          QStringLiteral("undo the last change or plan: the newest entry and the others of its run")};
  QCommandLineOption yes{QStringLiteral("yes"),
                         QStringLiteral("undo a device changed since the entry too, and send to a MAC that answered "
                                        "from several addresses")};
  QCommandLineOption dryRun{QStringLiteral("dry-run"),
                            QStringLiteral("search and print what each device would be given back; send no change")};
  QCommandLineOption restartWait = RestartWaitOption(QStringLiteral("the restarts"));
};

// A function-local static is made at the first call, so no Qt string or option is built while the
// program's globals are being set up.
const UndoOptions& Options() {
  static const UndoOptions options;
  return options;
}

// Returns an UndoCommand, or the UsageError of the first thing found wrong. Only the line itself
// is judged here: the journal and the network are not touched, so a mistyped line costs no search.
Command Read(const GivenLine& line) {
  const UndoOptions& o = Options();
  UndoCommand c;
  c.last = line.IsSet(o.last);
  c.entries = line.Operands();
  // Exactly one of the two ways to choose must be given. This test and the next refuse both and
  // neither, so UndoCommandRun can take c.last as false to mean that c.entries is not empty.
  if (c.last && !c.entries.isEmpty()) {
    return line.Error(QStringLiteral("--last and entries cannot both be given"));
  }
  if (!c.last && c.entries.isEmpty()) return line.Error(QStringLiteral("give --last or the entries to undo"));
  // Only the form of an id is tested. Whether the journal holds such an entry is found out in
  // UndoCommandRun.
  for (const QString& id : c.entries) {
    if (!ReadEntryId(id)) {
      return line.Error(QStringLiteral("'%1' is not an entry id such as 3f2a9c1e (8 hex digits, as dorix history "
                                       "lists them)")
                            .arg(Shown(id)));
    }
  }
  const auto wait = ReadRestartWait(line, o.restartWait);
  // The result holds either the error or the seconds, so the error must be returned before
  // std::get<int> below, which would throw on it.
  if (const UsageError* error = std::get_if<UsageError>(&wait)) return *error;
  c.restartWaitSeconds = std::get<int>(wait);
  c.dryRun = line.IsSet(o.dryRun);
  c.yes = line.IsSet(o.yes);
  return c;
}

// Each device: its MAC and label, the entry undone, and what it is given back or why not.
QString UndoText(const UndoPlan& undo, const std::set<MacAddress>& confirmed) {
  // One table row for each row of the undo plan, those that will not be undone included, so the
  // reader sees the reason for each.
  std::vector<QStringList> rows;
  for (const UndoRow& r : undo.rows) {
    QString what = r.why;
    // confirmed is empty without --yes, so every row changed since gets this hint then. With --yes
    // the MACs of the rows to confirm are in the set, and the reason stands alone.
    if (r.state == UndoRow::State::ChangedSince && !confirmed.contains(r.entry.Mac())) {
      what += QStringLiteral(": not undone (give --yes to undo it all the same)");
    }
    // One sending can undo several entries of a device: entry 3f2a9c1e with 81c0d7aa in alsoUndoes
    // shows as "3f2a9c1e 81c0d7aa".
    QString entries = r.entry.id;
    for (const QString& id : r.alsoUndoes) entries += u' ' + id;
    rows.push_back({QString::fromLatin1(r.entry.Mac().Text()), r.entry.change.label, entries, what});
  }
  return TextTable(
      {QStringLiteral("MAC Address"), QStringLiteral("Label"), QStringLiteral("Undoes"), QStringLiteral("Given back")},
      rows);
}

}  // namespace

const CommandLine& UndoCommandLine() {
  const UndoOptions& o = Options();
  static const CommandLine line{
      QStringLiteral("undo"),
      QStringLiteral("(--last | ENTRY...)"),
      QStringLiteral("the entries to undo"),
      QStringLiteral("give devices back the settings they had before changes of the journal"),
      QStringLiteral(
          "Searches, then sends each device of the entries named (their ids, as dorix history lists them) the "
          "settings it had before, through the same plan run as dorix apply: back to back, a wait for the restarts, "
          "checks by searching, up to three rounds. A device that no longer has what the entry left (changed since) "
          "is not undone without --yes; an old address that another device or host now holds is never given back; "
          "a device that already has its old settings is sent nothing. Each change sent is recorded in the journal, "
          "naming the entry it undoes.\n\n") +
          InterruptText(false),
      {{o.last}, {o.yes}, {o.dryRun}, {o.restartWait}},
      QStringLiteral("Exit status: 0 when every device is confirmed back at its old settings or already has them "
                     "(with --dry-run: when every one can be given them), 1 when not, 2 on a usage error, an entry "
                     "the journal does not hold, a journal that cannot be written, or output that cannot be "
                     "written."),
      Read,
      true,
  };
  return line;
}

// Goes from the journal to the chosen entries, then a search, an undo plan made against what that
// search found, and an address plan that Session::Apply sends. Each early return before Apply
// leaves the devices unchanged.
int UndoCommandRun(const UndoCommand& c, ConsoleServices& services, ConsoleIo& io) {
  const QString folder = JournalFolder();
  const History history = ReadHistory(folder);
  // What was noted while reading the journal goes to the error stream, apart from the table, and
  // does not stop the undo.
  for (const JournalNote& note : history.notes) Write(io.err, TerminalText(note.Text()) + u'\n');
  // These are pointers, not copies, so history has to stay alive and unchanged for as long as
  // chosen is used.
  std::vector<const JournalEntry*> chosen;
  if (c.last) {
    chosen = LastRun(history);
    if (chosen.empty()) {
      Write(io.err, TerminalLines(QStringLiteral("The journal %1 holds no change: nothing was sent.\n").arg(folder)));
      return kCannotRun;
    }
  } else {
    // The ids not found are gathered first, so that one message names them all. A single missing
    // id stops the whole command, even when the others were found: nothing is undone in part
    // because of a typing error.
    QStringList missing;
    for (const QString& id : c.entries) {
      if (const JournalEntry* e = FindEntry(history, id)) {
        chosen.push_back(e);
      } else {
        missing << id;
      }
    }
    if (!missing.isEmpty()) {
      Write(io.err, TerminalLines(QStringLiteral("The journal %1 holds no entry %2: nothing was sent.\n")
                                      .arg(folder, missing.join(QStringLiteral(", ")))));
      return kCannotRun;
    }
  }

  Session session(services, io);
  // The search is needed for --dry-run too: PlanUndo weighs the entries against the devices as
  // they are now.
  session.Search(SearchQuery::Broadcast());
  const UndoPlan undo =
      PlanUndo(chosen, session.Devices(), session.Holders(), session.Engine().probe, c.restartWaitSeconds);
  std::set<MacAddress> confirmed;
  if (c.yes) {
    // ToConfirm gives indexes into undo.rows. They are turned into MACs because that is what
    // UndoAddressPlan and UndoText look devices up by.
    for (const std::size_t i : undo.ToConfirm()) confirmed.insert(undo.rows[i].entry.Mac());
  }
  const AddressPlan plan = UndoAddressPlan(undo, confirmed);
  const bool everyRow = EveryRowPlanned(plan);
  Write(io.out, UndoText(undo, confirmed));
  // This comes before Doubted and Apply, so a dry run ends with the table, and its status tells
  // whether every row could be planned.
  if (c.dryRun) {
    Write(io.out, QStringLiteral("Nothing was sent (--dry-run).\n"));
    return everyRow ? kHolds : kDoesNotHold;
  }
  // A plan with nothing to apply has two meanings. If every row is planned, the devices already
  // have their old settings and the status is success; otherwise at least one device could not be
  // given them back.
  if (!plan.CanApply()) {
    if (everyRow) {
      Write(io.out, QStringLiteral("Every device already has its old settings: nothing was sent.\n"));
      return kHolds;
    }
    Write(io.out, QStringLiteral("No device can be given back its settings: nothing was sent.\n"));
    return kDoesNotHold;
  }
  // The last stop before anything is sent. It is given --yes as well, since that option also
  // answers for a MAC heard from several addresses.
  if (Doubted(plan, c.yes, io)) return kDoesNotHold;
  // UndoneEntries passes on which entries are being undone, so that the journal can name them
  // beside the new changes.
  const PlanResult result = session.Apply(plan, SentBy::Undo, UndoneEntries(undo));
  if (!result.notRecorded.isEmpty()) return kCannotRun;  // nothing was sent, and it was said why
  std::vector<QString> labels;
  for (const UndoRow& r : undo.rows) labels.push_back(r.entry.change.label);
  Write(io.out, PlanText(plan, labels, &result));
  Write(io.out, result.Summary() + u'\n');
  return AllConfirmed(result, plan.rows.size()) ? kHolds : kDoesNotHold;
}

}  // namespace dorix::console
