// dorix apply: its options, its help, the reading of its line, and what it does.
#include <QDir>
#include <QFileInfo>

#include "change/PlanReport.h"
#include "commissioning/LinkCheck.h"
#include "console/CommandLine.h"
#include "console/Output.h"
#include "console/PlanTime.h"
#include "console/Plans.h"
#include "console/Runs.h"
#include "console/Session.h"
#include "platform/ErrorText.h"
#include "platform/ReadFile.h"
#include "platform/SaveFile.h"
#include "platform/Spreadsheet.h"
#include "site/SiteCsv.h"

namespace dorix::console {
namespace {

// ApplyCommandLine declares these objects and Read looks values up by the same ones, so a new
// option needs a member here, a place in the declared list and a line in Read.
struct ApplyOptions {
  QCommandLineOption report{QStringLiteral("report"),
                            QStringLiteral("save the plan with each result as CSV, as \"Export report...\" does; "
                                           "with --dry-run, what would be sent to each device (Would be sent, or "
                                           "why not). Never the plan file itself, by any name or link: refused "
                                           "before anything is sent"),
                            QStringLiteral("FILE")};
  QCommandLineOption restartWait = RestartWaitOption(QStringLiteral("the restarts"));
  QCommandLineOption dryRun{QStringLiteral("dry-run"),
                            QStringLiteral("search and print what would be sent to each device; send no change")};
  QCommandLineOption yes{QStringLiteral("yes"),
                         QStringLiteral("send even to a MAC that answered from several addresses")};
};

const ApplyOptions& Options() {
  // Built on the first call and kept until the program ends, so the reference handed out stays
  // valid.
  static const ApplyOptions options;
  return options;
}

Command Read(const GivenLine& line) {
  const ApplyOptions& o = Options();
  ApplyCommand c;
  c.planPath = line.Operand();
  if (const auto report = line.Value(o.report)) {
    // An empty reportPath later means that no report was asked for, so an empty name must be
    // refused here or the option would be dropped without a word.
    if (report->isEmpty()) return line.Error(QStringLiteral("--report needs a file name"));
    c.reportPath = *report;
  }
  const auto wait = ReadRestartWait(line, o.restartWait);
  // The wait is either a number of seconds or a usage error; the error has to leave here, as
  // std::get<int> would throw on it.
  if (const UsageError* error = std::get_if<UsageError>(&wait)) return *error;
  c.restartWaitSeconds = std::get<int>(wait);
  c.dryRun = line.IsSet(o.dryRun);
  c.yes = line.IsSet(o.yes);
  return c;
}

// The report of the run: each row's verdict. Without a run (result null: the dry run, or a plan
// nothing of which is sent) a planned row reads `unsent`. False, having said why on standard
// error, when it could not be saved.
bool SaveReport(const QString& path, const AddressPlan& plan, const PlanResult* result,
                const std::vector<const ImportedDevice*>& notFound, ConsoleIo& io, const QString& unsent = {}) {
  const QString now = TimeWithZone();
  std::vector<QStringList> lines = PlanReportLines(plan, result ? *result : PlanResult{}, now);
  if (!result) {
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
      QString& outcome = lines[i + 1][kReportResultColumn];
      if (outcome.isEmpty() && plan.rows[i].settings) outcome = unsent;
    }
  }
  for (const ImportedDevice* d : notFound) {
    // These devices have no row in the plan, so their lines are laid out by hand and must keep
    // step with the columns of PlanReportLines: MAC first, result eighth, time last. The time is
    // copied from the line before; with only the heading there, it is now.
    lines.push_back({QString::fromLatin1(d->mac.Text()),
                     {},
                     {},
                     {},
                     {},
                     {},
                     {},
                     QStringLiteral("No answer to the search: not sent"),
                     lines.size() > 1 ? lines.back().back() : now});
  }
  try {
    SaveFileAtomically(path, CsvFile(lines), QStringLiteral("The report"));
    return true;
  } catch (const std::exception& e) {
    Write(io.err, TerminalText(OneLine(e)) + u'\n');
    return false;
  }
}

}  // namespace

const CommandLine& ApplyCommandLine() {
  const ApplyOptions& o = Options();
  // The exit statuses told in this help are the ones ApplyCommandRun returns, so a change to its
  // returns needs a change to this text.
  static const CommandLine line{
      QStringLiteral("apply"),
      QStringLiteral("PLAN.csv"),
      QStringLiteral("the plan file"),
      QStringLiteral("change the devices of an address plan by MAC, and check each"),
      QStringLiteral(
          "Searches, then sends each device of the plan that answered its planned settings, waits for the "
          "restarts and checks by searching. The plan is the site import's CSV: a heading line with \"MAC "
          "Address\" and any of \"Label\", \"IP Address\", \"Subnet mask\", \"Gateway\", \"Software IP\", "
          "\"Software Port\", \"Terminal ID\"; an empty field keeps the device's own. No two devices are planned "
          "onto one address (such a plan is refused, naming its lines), and a device that already has "
          "its planned settings is sent nothing and reads Already as planned.\n\n") +
          PlanTimeText() + QStringLiteral("\n\n") + InterruptText(true),
      {{o.report}, {o.restartWait}, {o.dryRun}, {o.yes}},
      QStringLiteral("Exit status: 0 when every device of the plan is confirmed or already as planned (with "
                     "--dry-run: when every one can be sent its plan or already has it), 1 when not, 2 on a usage "
                     "error, a plan that cannot be read, a report that would replace it, changes that cannot be "
                     "recorded in the journal (then none is sent), no IPv4 address to search from, or output that "
                     "cannot be written."),
      Read,
  };
  return line;
}

int ApplyCommandRun(const ApplyCommand& c, ConsoleServices& services, ConsoleIo& io) {
  // Whatever can be refused from the command and the files alone is refused before the Session
  // exists, so these early returns come before any search or change.
  auto read = ReadPlanFile(c.planPath);
  if (const QString* error = std::get_if<QString>(&read)) {
    Write(io.err, TerminalLines(*error) + u'\n');
    return kCannotRun;
  }
  const PlanImport& imported = std::get<PlanImport>(read);
  // One bad line refuses the whole plan; sending the good lines alone would leave the site partly
  // changed.
  if (!imported.problems.isEmpty()) {
    Write(io.err, TerminalLines(QStringLiteral("Nothing was sent: these lines of %1 cannot be taken.\n%2\n")
                                    .arg(c.planPath, imported.problems.join(u'\n'))));
    return kCannotRun;
  }
  if (imported.devices.empty()) {
    Write(io.err, TerminalLines(QStringLiteral("%1 plans no device: nothing was sent.\n").arg(c.planPath)));
    return kCannotRun;
  }
  // The report is written last, so a missing folder noticed only then would cost the record of
  // changes already sent. Saving can still fail later, which the status then shows.
  if (!c.reportPath.isEmpty() && !QFileInfo(c.reportPath).absoluteDir().exists()) {
    Write(io.err,
          TerminalLines(QStringLiteral("The report cannot be saved to %1: its folder does not exist. Nothing was "
                                       "sent.\n")
                            .arg(c.reportPath)));
    return kCannotRun;
  }

  // The report written over the plan would lose the plan's own columns: the same file by another
  // path, a symbolic or a hard link is refused as well.
  if (!c.reportPath.isEmpty() && SameFile(c.planPath, c.reportPath)) {
    Write(io.err, TerminalLines(QStringLiteral("The report cannot be saved to %1: that is the plan %2 itself, which "
                                               "it would replace. Nothing was sent.\n")
                                    .arg(c.reportPath, c.planPath)));
    return kCannotRun;
  }

  Session session(services, io);
  // PlanFromSite gets only the devices that answered. The others live on in notFound alone, so
  // every text, report and status below has to take them in separately.
  const Matched matched = Match(imported.devices, session.Search(SearchQuery::Broadcast()));
  AddressPlan plan = PlanFromSite(matched.devices, session.Holders(), c.restartWaitSeconds);
  // Every new address is asked of the links, the dry run's too: one another host answers for is
  // given to nobody.
  CheckPlanAddresses(session.Engine().probe, plan, session.Devices());
  // One silent device makes this false even when each row is planned: with 5 devices in the file
  // and 4 answers, neither the dry run nor the branch with nothing to send can return kHolds.
  const bool everyRowPlanned = matched.notFound.empty() && EveryRowPlanned(plan);
  if (c.dryRun) {
    Write(io.out, PlanText(plan, matched.labels, nullptr));
    Write(io.out, NotFoundText(matched.notFound));
    // What the run itself would ask --yes for, the dry run says, and does not call sendable.
    const QStringList doubts = c.yes ? QStringList() : plan.Doubts();
    if (!doubts.isEmpty()) {
      Write(io.out, TerminalLines(doubts.join(u'\n')) + QStringLiteral("\nWithout --yes, nothing would be sent.\n"));
    }
    Write(io.out, QStringLiteral("Nothing was sent (--dry-run).\n"));
    // Doubts alone are enough for kDoesNotHold, because the real run would stop at Doubted with
    // the same plan and no --yes.
    int status = everyRowPlanned && doubts.isEmpty() ? kHolds : kDoesNotHold;
    const QString would = doubts.isEmpty() ? QStringLiteral("Would be sent (--dry-run)")
                                           : QStringLiteral("Would not be sent without --yes (--dry-run)");
    if (!c.reportPath.isEmpty() && !SaveReport(c.reportPath, plan, nullptr, matched.notFound, io, would)) {
      status = kDoesNotHold;
    }
    return status;
  }
  // Nothing to send has two meanings, which everyRowPlanned tells apart: each device already has
  // its settings, which is success, or none could be planned. A report that cannot be saved comes
  // before both and gives kDoesNotHold.
  if (!plan.CanApply()) {
    Write(io.out, PlanText(plan, matched.labels, nullptr));
    Write(io.out, NotFoundText(matched.notFound));
    const bool saved = c.reportPath.isEmpty() || SaveReport(c.reportPath, plan, nullptr, matched.notFound, io,
                                                            QStringLiteral("Not sent: ") + plan.refusal);
    if (!saved) return kDoesNotHold;
    if (everyRowPlanned) {
      Write(io.out, QStringLiteral("Every device is already as planned: nothing was sent.\n"));
      return kHolds;
    }
    Write(io.out, QStringLiteral("No device can be sent its plan: nothing was sent.\n"));
    return kDoesNotHold;
  }
  if (Doubted(plan, c.yes, io)) {
    if (!c.reportPath.isEmpty()) {
      // The return value is not needed: the status is kDoesNotHold either way, and SaveReport has
      // already told of a failure.
      SaveReport(c.reportPath, plan, nullptr, matched.notFound, io, QStringLiteral("Not sent: --yes not given"));
    }
    return kDoesNotHold;
  }
  PlanResult result;
  try {
    result = session.Apply(plan, SentBy::ConsoleApply);
  } catch (const std::exception& e) {
    // What was sent is said all the same.
    Write(io.err, TerminalText(OneLine(e)) + u'\n');
  }
  // Not recorded, so not sent: standard error has said why.
  if (!result.notRecorded.isEmpty()) return kCannotRun;
  Write(io.out, PlanText(plan, matched.labels, &result));
  Write(io.out, NotFoundText(matched.notFound));
  Write(io.out, result.Summary() + u'\n');
  // A device that did not answer has no row in the plan and so none in the result; it must be
  // tested apart, or the run would count as complete without it.
  int status = matched.notFound.empty() && AllConfirmed(result, plan.rows.size()) ? kHolds : kDoesNotHold;
  // The changes are already sent by now and a failed save does not undo them; it only turns the
  // status to kDoesNotHold, so a script notices that the report is missing.
  if (!c.reportPath.isEmpty() && !SaveReport(c.reportPath, plan, &result, matched.notFound, io)) {
    status = kDoesNotHold;
  }
  return status;
}

}  // namespace dorix::console
