// dorix apply: its options, its help and the reading of its line.
#include "console/CommandLine.h"
#include "console/PlanTime.h"

namespace dorix::console {
namespace {

// The option objects both declare the options to the parser and later ask it what was given, so a
// name is spelled in one place. An option with a value name, such as FILE or S, takes a value; the
// ones without are plain flags.
struct ApplyOptions {
  QCommandLineOption report{QStringLiteral("report"),
                            QStringLiteral("save the plan with each result as CSV, as \"Export report...\" does"),
                            QStringLiteral("FILE")};
  QCommandLineOption restartWait{QStringLiteral("restart-wait"),
                                 QStringLiteral("seconds to wait for the restarts, 0 to %1 (default %2)")
                                     .arg(kMaxRestartWaitSeconds)
                                     .arg(kDefaultRestartWaitSeconds),
                                 QStringLiteral("S")};
  QCommandLineOption dryRun{QStringLiteral("dry-run"),
                            QStringLiteral("search and print what would be sent to each device; send no change")};
  QCommandLineOption yes{QStringLiteral("yes"),
                         QStringLiteral("send even to a MAC that answered from several addresses")};
};

// Built at the first call and then shared by Read and ApplyCommandLine, so both work with the same
// option objects.
const ApplyOptions& Options() {
  static const ApplyOptions options;
  return options;
}

// CommandLine::Read calls this after its own checks, so an unknown option or one given twice has
// already been refused. What is left here is to check the values and fill the command.
Command Read(const GivenLine& line) {
  const ApplyOptions& o = Options();
  ApplyCommand c;
  c.planPath = line.Operand();
  if (const auto report = line.Value(o.report)) {
    // An empty reportPath means that no report is wanted, so "--report=" is refused here; let
    // through, it would silently write nothing.
    if (report->isEmpty()) return line.Error(QStringLiteral("--report needs a file name"));
    c.reportPath = *report;
  }
  // Holds the default when the option is absent, the seconds given, or the usage error to pass on;
  // the error must be ruled out before std::get<int> below, which throws on the other alternative.
  const auto wait = ReadRestartWait(line, o.restartWait);
  if (const UsageError* error = std::get_if<UsageError>(&wait)) return *error;
  c.restartWaitSeconds = std::get<int>(wait);
  c.dryRun = line.IsSet(o.dryRun);
  c.yes = line.IsSet(o.yes);
  return c;
}

}  // namespace

const CommandLine& ApplyCommandLine() {
  const ApplyOptions& o = Options();
  // Static because CommandLines() keeps its address for as long as the program runs. Each option
  // is a group of its own, so they can be combined freely; two options in one group would exclude
  // each other.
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
                     "error, a plan that cannot be read, or output that "
                     "cannot be written."),
      Read,
  };
  return line;
}

}  // namespace dorix::console
