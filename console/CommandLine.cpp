/*
 * Turns the declaration of a command (name, operand, option groups, texts and read function) into
 * both its help and the reading of its arguments, so the two cannot drift apart. CommandLine::Read
 * parses, makes the checks that commands share, then hands a GivenLine to the command's own read
 * function, which returns the Command. A refusal comes back as a UsageError worded by UsageOf.
 * Help text is broken into lines by Fill, with UsageLines, Columns and Wrapped placing the result.
 * The list of commands and the program's own options are statics made at first use.
 */
#include "console/CommandLine.h"

#include "console/HostRules.h"
#include "devices/NetworkRules.h"
#include "devices/Settings.h"
#include "platform/Convert.h"

#include <algorithm>

namespace dorix::console {
namespace {

// "-h", "--help": a name as it is given.
QString Dashed(const QString& name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }

// Lines of the tokens joined by blanks, each at most `width` long; a longer token has a line of
// its own.
QStringList Fill(const QStringList& tokens, int width) {
  QStringList lines;
  QString line;
  for (const QString& token : tokens) {
    // The 1 is the blank between them: at width 10, "abcd" and "efghi" share a line (4 + 1 + 5),
    // while a token of six letters starts a new one. The test for an empty line keeps an overlong
    // token from leaving a blank line before it.
    if (!line.isEmpty() && line.size() + 1 + token.size() > width) {
      lines << line;
      line.clear();
    }
    line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + token;
  }
  // No tokens still give one empty line; Wrapped relies on that to keep the blank line between
  // paragraphs.
  if (!line.isEmpty() || lines.isEmpty()) lines << line;
  return lines;
}

// "Usage: dorix search [...] [...]": the tokens after the prefix, wrapped under the first.
QString UsageLines(const QString& prefix, const QStringList& tokens) {
  // For "Usage: dorix set ", 17 characters, the tokens get kHelpWidth - 17 and each further line
  // starts with 17 blanks.
  return prefix + Fill(tokens, kHelpWidth - static_cast<int>(prefix.size())).join(u'\n' + QString(prefix.size(), u' '));
}

// Two columns: the names on the left, their texts wrapped on the right. A name too long for
// the column has its text start on the next line.
QString Columns(const std::vector<std::pair<QString, QString>>& rows) {
  constexpr int kIndent = 2;
  constexpr int kWidest = 26;  // a name column at most this wide, so that the texts keep room
  int column = 0;
  for (const auto& [left, right] : rows) column = std::max(column, static_cast<int>(left.size()));
  // Indent, names and a gap of two: a longest name of 10 puts the texts at column 14, one of 40 is
  // capped and puts them at 30.
  column = kIndent + std::min(column, kWidest) + 2;
  QString text;
  for (const auto& [left, right] : rows) {
    QString line = QString(kIndent, u' ') + left;
    // With the column at 30, a name of 26 still fits (2 + 26 + 2), and one of 27 gets its own
    // line. The cleared line is then padded to the full column below, so the text lines up with
    // the others.
    if (line.size() + 2 > column) {
      text += line + u'\n';
      line.clear();
    }
    text += line.leftJustified(column) + Wrapped(right, kHelpWidth, column) + u'\n';
  }
  return text;
}

// What the usage line names after the command: its operand, then each group of options in
// brackets ("[--csv | --json]").
QStringList UsageTokens(const CommandLine& command) {
  QStringList tokens;
  if (!command.operand.isEmpty()) tokens << command.operand;
  for (const auto& group : command.options) {
    QStringList alternatives;
    for (const QCommandLineOption& option : group) alternatives << OptionText(option);
    const QString token = alternatives.join(QStringLiteral(" | "));
    // An operand such as "(--last | ENTRY...)" already spells the option, so it is not repeated in
    // brackets. This is a plain substring test on the option's text.
    if (command.manyOperands && command.operand.contains(token)) continue;
    tokens << u'[' + token + u']';
  }
  return tokens;
}

}  // namespace

// Call only after a failed parse. An unknown option is named first; otherwise the parser's own
// sentence is fitted to follow "dorix set: ", so "Missing value after '--wait'." becomes "missing
// value after '--wait'".
QString ParserError(const QCommandLineParser& parser) {
  const QStringList unknown = parser.unknownOptionNames();
  if (!unknown.isEmpty()) {
    const QString& name = unknown.front();
    return QStringLiteral("unknown option '%1'").arg(Shown(Dashed(name)));
  }
  QString text = parser.errorText();
  if (text.endsWith(u'.')) text.chop(1);
  if (!text.isEmpty()) text[0] = text[0].toLower();
  return text;
}

// The parser accepts repeats and value() gives the last one, so without this check an earlier
// value would be dropped silently.
std::optional<QCommandLineOption> GivenTwice(const QCommandLineParser& parser,
                                             const QList<QCommandLineOption>& options) {
  const QStringList given = parser.optionNames();
  for (const QCommandLineOption& option : options) {
    // optionNames() has one entry per occurrence, under the name used, so "-h --help" counts as
    // two of the same option.
    const auto times =
        std::count_if(given.begin(), given.end(), [&](const QString& name) { return option.names().contains(name); });
    if (times > 1) return option;
  }
  return std::nullopt;
}

// Nothing when the option is absent, an empty string when it was given an empty value; callers
// rely on the difference to refuse "--report=".
std::optional<QString> GivenLine::Value(const QCommandLineOption& option) const {
  if (!parser_.isSet(option)) return std::nullopt;
  return parser_.value(option);
}

UsageError GivenLine::Error(const QString& text) const { return UsageOf(command_, text); }

// Flattens the groups for the parser and the help, where it does not matter which options exclude
// each other.
QList<QCommandLineOption> CommandLine::Options() const {
  QList<QCommandLineOption> all;
  for (const auto& group : options) all += group;
  return all;
}

QString CommandLine::Usage() const { return QStringLiteral("dorix %1 ").arg(name) + UsageTokens(*this).join(u' '); }

// The wrapped description may hold its own paragraphs; the option rows follow the order of the
// declaration.
QString CommandLine::Help() const {
  std::vector<std::pair<QString, QString>> rows;
  for (const QCommandLineOption& option : Options()) rows.emplace_back(OptionText(option), option.description());
  return UsageLines(QStringLiteral("Usage: dorix %1 ").arg(name), UsageTokens(*this)) + u'\n' + Wrapped(description) +
         QStringLiteral("\n\nOptions:\n") + Columns(rows) + u'\n' + Wrapped(exitStatus) + u'\n';
}

// The order of the checks decides which error is told: help, parse errors, repeats, operands, then
// options that exclude each other. The command's read function runs only when all have passed, and
// may count on them.
Command CommandLine::Read(const QStringList& arguments) const {
  // -h or --help anywhere before "--" gives the help, whatever else the line holds.
  for (const QString& a : arguments) {
    // After "--" everything is an operand, even a file called "--help".
    if (a == QLatin1String("--")) break;
    if (a == QLatin1String("-h") || a == QLatin1String("--help")) return HelpText{Help()};
  }
  QCommandLineParser parser;
  // Only -h is one letter long: "-hx" is -h and -x, never an option named "hx".
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
  // Options come before or after the operand.
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
  parser.addOption(HelpOption());
  const QList<QCommandLineOption> all = Options();
  parser.addOptions(all);
  const bool parsed = parser.parse(QStringList{QStringLiteral("dorix")} + arguments);
  if (parser.isSet(HelpOption())) return HelpText{Help()};  // "-hx"
  if (!parsed) return UsageOf(name, ParserError(parser));
  // HelpOption is not among these, as a line that sets it has already returned.
  if (const auto twice = GivenTwice(parser, all)) {
    return UsageOf(name, QStringLiteral("option '%1' is given twice").arg(OptionName(*twice)));
  }
  const QStringList operands = parser.positionalArguments();
  // An empty operand text declares a command that takes none, so the first word left over is the
  // mistake.
  if (operand.isEmpty() && !operands.isEmpty()) {
    return UsageOf(name, QStringLiteral("unexpected argument '%1'").arg(Shown(operands.front())));
  }
  // An empty operand ("") names nothing either.
  if (!manyOperands && !operand.isEmpty() && (operands.isEmpty() || operands.front().isEmpty())) {
    return UsageOf(name, operandMissing + QStringLiteral(" is missing"));
  }
  // A command with manyOperands skips both operand checks and has to judge the number itself.
  if (!manyOperands && operands.size() > 1)
    return UsageOf(name, QStringLiteral("unexpected argument '%1'").arg(Shown(operands[1])));
  // At most one option of a group may be set: "--csv --json" in one group gives "--csv and --json
  // cannot both be given". With three set, the first two are joined by a comma.
  for (const auto& group : options) {
    QStringList given;
    for (const QCommandLineOption& option : group) {
      if (parser.isSet(option)) given << OptionName(option);
    }
    if (given.size() > 1) {
      return UsageOf(name, QStringLiteral("%1 and %2 cannot both be given")
                               .arg(given.mid(0, given.size() - 1).join(QStringLiteral(", ")), given.back()));
    }
  }
  // GivenLine refers to the local parser, which cannot be copied, so the read function must take
  // out what it needs and not keep the line.
  return read(GivenLine(name, parser, operands));
}

// The one list of commands: names are looked up in it, and ProgramHelp shows them in this order.
const std::vector<const CommandLine*>& CommandLines() {
  // Each call builds its command's static. None of them may call CommandLines() while being built,
  // as entering a static's initialization again is undefined.
  static const std::vector<const CommandLine*> commands{
      &SearchCommandLine(), &SetCommandLine(),     &ApplyCommandLine(), &CheckCommandLine(),
      &WatchCommandLine(),  &HistoryCommandLine(), &UndoCommandLine()};
  return commands;
}

// The long name stands last because OptionName names an option by its last name.
const QCommandLineOption& HelpOption() {
  static const QCommandLineOption option(
      {QStringLiteral("h"), QStringLiteral("help")},
      QStringLiteral("this help; after a command, or as \"dorix help COMMAND\": what the command takes"));
  return option;
}

const QCommandLineOption& VersionOption() {
  static const QCommandLineOption option(QStringLiteral("version"), QStringLiteral("the program's version"));
  return option;
}

QString ProgramUsage() { return QStringLiteral("dorix [help [COMMAND] | --help | --version]"); }

QString ProgramHelp() {
  std::vector<std::pair<QString, QString>> commands;
  for (const CommandLine* c : CommandLines()) {
    // Gives rows such as "set MAC [OPTIONS]"; a command without an operand leaves no double blank.
    commands.emplace_back((c->operand.isEmpty() ? c->name : c->name + u' ' + c->operand) + QStringLiteral(" [OPTIONS]"),
                          c->summary);
  }
  return QStringLiteral("Usage: dorix COMMAND [OPTIONS]\n       ") + ProgramUsage() + u'\n' +
         Wrapped(QStringLiteral("Finds DORIX network devices on this computer's networks and changes their network "
                                "settings.")) +
         QStringLiteral("\n\nCommands:\n") + Columns(commands) + QStringLiteral("\nOptions:\n") +
         Columns({{OptionText(HelpOption()), HelpOption().description()},
                  {OptionText(VersionOption()), VersionOption().description()}}) +
         u'\n' +
         Wrapped(QStringLiteral(
             "Exit status: 0 when everything asked for holds, 1 when something does not (said on standard output), 2 "
             "when the command cannot be carried out: a usage error, a file that cannot be read, or output that "
             "cannot be written (said on standard error; for a usage error or a file that cannot be read, nothing is "
             "sent).")) +
         u'\n';
}

// The form for help, with every name and the value: "-h, --help" or "--report FILE".
QString OptionText(const QCommandLineOption& option) {
  QStringList names;
  for (const QString& name : option.names()) names << Dashed(name);
  return names.join(QStringLiteral(", ")) + (option.valueName().isEmpty() ? QString() : u' ' + option.valueName());
}

// The short form for error messages, without aliases or value: "--help".
QString OptionName(const QCommandLineOption& option) { return Dashed(option.names().back()); }

// The first line is not indented, since the caller has already filled that space, as Columns does
// with the name. Line breaks in the text are kept, while runs of blanks shrink to one.
QString Wrapped(const QString& text, int width, int indent) {
  QStringList lines;
  for (const QString& line : text.split(u'\n')) lines += Fill(line.split(u' ', Qt::SkipEmptyParts), width - indent);
  return lines.join(u'\n' + QString(indent, u' '));
}

// Caps what the user typed at 60 characters, so that a huge argument cannot swamp the message
// quoting it.
QString Shown(const QString& text) { return text.left(60); }

std::optional<int> ReadNumber(const QString& text, int low, int high) {
  // The one number reader, as the window's fields and the plans read numbers.
  const auto n = ReadInteger(text);
  // Both limits are allowed values: for 100 to 60000, "100" is read and "99" is not. Text that is
  // no number and a number out of range look the same to the caller.
  if (!n || *n < low || *n > high) return std::nullopt;
  return n;
}

// The limits and the default in the help come from the constants, so changing a constant changes
// the text too.
QCommandLineOption RestartWaitOption(const QString& waitedFor) {
  return {QStringLiteral("restart-wait"),
          QStringLiteral("seconds to wait for %1, 0 to %2 (default %3)")
              .arg(waitedFor)
              .arg(kMaxRestartWaitSeconds)
              .arg(kDefaultRestartWaitSeconds),
          QStringLiteral("S")};
}

std::variant<int, UsageError> ReadRestartWait(const GivenLine& line, const QCommandLineOption& option) {
  const auto text = line.Value(option);
  if (!text) return kDefaultRestartWaitSeconds;
  // The dorix:: is needed: inside this namespace the plain name finds this function, which takes
  // other arguments.
  const Reading<int> seconds = dorix::ReadRestartWait(*text);
  // The reader's error is the end of a sentence that begins with the option and the text given.
  if (!seconds) return line.Error(QStringLiteral("%1 '%2' %3").arg(OptionName(option), Shown(*text), seconds.error));
  return *seconds.value;
}

// With neither option given the target is returned as constructed. If both came through, --sweep
// would overwrite the host, so a command must put the two in one group for CommandLine::Read to
// refuse them together.
std::variant<SearchTarget, UsageError> ReadSearchTarget(const GivenLine& line, const QCommandLineOption& host,
                                                        const QCommandLineOption& sweep) {
  SearchTarget target;
  if (const auto given = line.Value(host)) {
    target.host = ReadTypedAddress(*given);
    if (!target.host) return line.Error(QStringLiteral("'%1' is not an address such as 10.77.1.20").arg(Shown(*given)));
    if (const auto never = NeverAHost(*target.host)) return line.Error(*never);
    if (target.host->Octet(3) == 0) {
      return line.Error(
          QStringLiteral("%1 names a network: use --sweep to ask its hosts").arg(AddressText(*target.host)));
    }
    target.mode = SearchMode::Host;
  }
  if (const auto given = line.Value(sweep)) {
    target.host = ReadTypedAddress(*given);
    if (!target.host || target.host->Octet(3) != 0) {
      return line.Error(
          QStringLiteral("'%1' is not a network such as 10.77.1.0 (its last number 0)").arg(Shown(*given)));
    }
    if (const auto never = SweepNeverAHost(*target.host)) return line.Error(*never);
    target.mode = SearchMode::Sweep;
  }
  return target;
}

// An empty command means the error belongs to the program's own line: "dorix: ..." with "Try
// 'dorix --help'." instead of "dorix set: ..." with "Try 'dorix set --help'.".
UsageError UsageOf(const QString& command, const QString& text) {
  const QString help =
      command.isEmpty() ? QStringLiteral("dorix --help") : QStringLiteral("dorix %1 --help").arg(command);
  // The three texts go in with one arg() call, which replaces in a single pass; in chained calls a
  // "%3" typed by the user and quoted in the text would itself be filled in.
  return {QStringLiteral("dorix%1: %2\nTry '%3'.").arg(command.isEmpty() ? QString() : u' ' + command, text, help)};
}

}  // namespace dorix::console
