// Each command of `dorix` as its command line declares it, once: its name and operand, what it
// does, each option with its description and value name (a QCommandLineOption), and its exit
// statuses. The usage line, the help, the reading of the arguments and the test that holds the
// documentation to them all come from that one declaration.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

#include "console/Arguments.h"

namespace dorix::console {

// Help texts are wrapped to this many columns, so that they fit a terminal of 80.
inline constexpr int kHelpWidth = 79;

// A command's arguments as QCommandLineParser read them, for the command's own checks.
class GivenLine {
 public:
  GivenLine(QString command, const QCommandLineParser& parser, QStringList operands)
      : command_(std::move(command)), parser_(parser), operands_(std::move(operands)) {}

  // The value given to the option; nothing when it was not given.
  std::optional<QString> Value(const QCommandLineOption& option) const;
  bool IsSet(const QCommandLineOption& option) const { return parser_.isSet(option); }
  // The operand (the MAC, the file); empty for a command that takes none.
  QString Operand() const { return operands_.value(0); }
  // Every operand, for a command that takes any number of them.
  const QStringList& Operands() const { return operands_; }
  // A usage error of this command: "dorix search: TEXT\nTry 'dorix search --help'."
  UsageError Error(const QString& text) const;

 private:
  QString command_;
  const QCommandLineParser& parser_;
  QStringList operands_;
};

struct CommandLine {
  QString name;            // "search"
  QString operand;         // as the usage names it ("MAC"); empty: the command takes none
  QString operandMissing;  // "the MAC of the device to change": "... is missing"
  QString summary;         // its line in the program's list of commands
  QString description;     // what it does, after the usage line; "\n" starts a new line
  // In the usage line's order; the options of one group exclude each other ("--csv | --json").
  std::vector<QList<QCommandLineOption>> options;
  QString exitStatus;  // "Exit status: 0 when ..."
  Command (*read)(const GivenLine&) = nullptr;
  // Any number of operands, none too: the command's reading decides. An option the operand
  // names ("(--last | ENTRY...)") is not named again in the usage line.
  bool manyOperands = false;

  // Every option, in the usage line's order.
  QList<QCommandLineOption> Options() const;
  // "dorix search [--host ADDRESS | --sweep A.B.C.0] [--wait MS] [--csv | --json]", on one line.
  QString Usage() const;
  // The usage line wrapped, the description, each option with its description, the exit statuses.
  QString Help() const;
  // The arguments after the command's name. -h or --help before "--" gives the help; each option
  // at most once, before or after the operand, as "--name value" or "--name=value".
  Command Read(const QStringList& arguments) const;
};

// The commands, in the order the program's help lists them.
const CommandLine& SearchCommandLine();
const CommandLine& SetCommandLine();
const CommandLine& ApplyCommandLine();
const CommandLine& CheckCommandLine();
const CommandLine& WatchCommandLine();
const CommandLine& HistoryCommandLine();
const CommandLine& UndoCommandLine();
const std::vector<const CommandLine*>& CommandLines();

// The program's own options (-h/--help, --version) and its help: its commands with their
// summaries, those options and the exit statuses.
const QCommandLineOption& HelpOption();
const QCommandLineOption& VersionOption();
QString ProgramUsage();
QString ProgramHelp();

// "--host ADDRESS", "-h, --help": an option as the usage and the help name it.
QString OptionText(const QCommandLineOption& option);
// "--host": the name an option is called by in messages (its long name).
QString OptionName(const QCommandLineOption& option);
// The text wrapped to `width` columns at blanks, each line after the first indented by `indent`
// blanks; "\n" in it starts a new line.
QString Wrapped(const QString& text, int width = kHelpWidth, int indent = 0);

// Why QCommandLineParser refused the line, in the form of the other usage errors: an unknown
// option named with its dashes, its other texts without their capital and full stop ("missing
// value after '--wait'").
QString ParserError(const QCommandLineParser& parser);
// The first of the options that the line gives twice; nothing when none.
std::optional<QCommandLineOption> GivenTwice(const QCommandLineParser& parser,
                                             const QList<QCommandLineOption>& options);

// An argument as a message quotes it: at most 60 characters of it.
QString Shown(const QString& text);
// A number from low to high, decimal digits only.
std::optional<int> ReadNumber(const QString& text, int low, int high);
// --restart-wait S of set, apply and undo: "seconds to wait for `waitedFor`, 0 to ... (default ...)".
QCommandLineOption RestartWaitOption(const QString& waitedFor);
// The restart wait of set, apply and undo: seconds from 0 to kMaxRestartWaitSeconds, the default
// when not given; else the usage error.
std::variant<int, UsageError> ReadRestartWait(const GivenLine& line, const QCommandLineOption& option);
// What a search asks, as --host A or --sweep A.B.C.0 give it (search and watch read them alike):
// by broadcast when neither is given; the usage error when the address is none, names a
// network for --host or a host for --sweep, or is never a host.
struct SearchTarget {
  SearchMode mode = SearchMode::Broadcast;
  std::optional<Ipv4Address> host;  // the host, or the /24 to sweep with its last octet 0
};
std::variant<SearchTarget, UsageError> ReadSearchTarget(const GivenLine& line, const QCommandLineOption& host,
                                                        const QCommandLineOption& sweep);

// A usage error of a command ("dorix search: ..."), or of the program when `command` is empty.
UsageError UsageOf(const QString& command, const QString& text);

}  // namespace dorix::console
