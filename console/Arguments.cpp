/*
 * Splits the program's line in two: its own options, up to the first word that is no option, and
 * the command with its arguments. A parser that stops at that word reads the first part; the rest
 * goes unparsed to the CommandLine found by name, whose Read does the second parse. Help and
 * version texts come back as a HelpText, and a line that cannot be used as a UsageError, so
 * nothing is printed here.
 */
#include "console/Arguments.h"

#include <QCommandLineParser>

#include "console/CommandLine.h"

namespace dorix::console {
namespace {

// The match is exact and case-sensitive; nullptr when no command has the name.
const CommandLine* Find(const QString& name) {
  for (const CommandLine* c : CommandLines()) {
    if (c->name == name) return c;
  }
  return nullptr;
}

// "help [COMMAND]", "--help [COMMAND]": the arguments after it.
Command Help(const QStringList& arguments) {
  if (arguments.size() > 1) return UsageOf({}, QStringLiteral("help takes one command"));
  // value(0) gives an empty string for an empty list, so a bare "help" falls through to the
  // program's help.
  const QString of = arguments.value(0);
  if (of.isEmpty() || of == QLatin1String("-h") || of == QLatin1String("--help")) return HelpText{ProgramHelp()};
  if (const CommandLine* c = Find(of)) return HelpText{c->Help()};
  return UsageOf({}, QStringLiteral("unknown command '%1'").arg(Shown(of)));
}

}  // namespace

QString HelpOf(const QString& command) {
  const CommandLine* c = Find(command);
  return c ? c->Help() : ProgramHelp();
}

Command ParseArguments(const QStringList& arguments) {
  // Trimmed of its final newline, as the texts from UsageOf end without one.
  if (arguments.isEmpty()) return UsageError{ProgramHelp().trimmed()};
  // The program's own options come before the command; what follows the command is the command's.
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
  // Without this mode "search --json" would fail here, as --json is unknown to this parser.
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  parser.addOption(HelpOption());
  parser.addOption(VersionOption());
  // parse() takes the first entry for the program's name and skips it, so one is put in front.
  const bool parsed = parser.parse(QStringList{QStringLiteral("dorix")} + arguments);
  const QStringList rest = parser.positionalArguments();
  // Asked before the parse result, so --help wins over an unknown option beside it.
  if (parser.isSet(HelpOption())) return Help(rest);
  if (!parsed) return UsageOf({}, ParserError(parser));
  if (parser.isSet(VersionOption())) {
    if (GivenTwice(parser, {VersionOption()})) return UsageOf({}, QStringLiteral("option '--version' is given twice"));
    if (!rest.isEmpty()) {
      return UsageOf({}, QStringLiteral("unexpected argument '%1': --version takes none").arg(Shown(rest.front())));
    }
    return HelpText{QStringLiteral("dorix " DORIX_VERSION "\n")};
  }
  if (rest.isEmpty()) return UsageError{ProgramHelp().trimmed()};  // "dorix --"
  const QString& command = rest.front();
  if (command == QLatin1String("help")) return Help(rest.mid(1));
  if (const CommandLine* c = Find(command)) return c->Read(rest.mid(1));
  return UsageOf({}, QStringLiteral("unknown command '%1'").arg(Shown(command)));
}

}  // namespace dorix::console
