// The manual page and docs/cli.md say what the program's help says: each command's usage line,
// every option with its value name and description, the paragraphs of its help and its exit
// statuses, read from the declarations themselves, so that the documents cannot drift from them.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <map>

#include "console/CommandLine.h"

namespace dorix::console {

// A failure names the command it is about.
void PrintTo(const CommandLine* command, std::ostream* os) { *os << command->name.toStdString(); }

namespace {

QString Normalised(const QString& text) { return text.simplified(); }

QString ReadSource(const char* path) {
  QFile file(QString::fromUtf8(path));
  if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read " << path;
  return QString::fromUtf8(file.readAll());
}

// A request's arguments: separated by blanks, a quoted one taken whole.
QStringList RequestArguments(const QString& text) {
  QStringList arguments;
  static const QRegularExpression argument(QStringLiteral(R"re("([^"]*)"?|(\S+))re"));
  for (auto it = argument.globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    arguments << (match.capturedStart(1) >= 0 ? match.captured(1) : match.captured(2));
  }
  return arguments;
}

// What a reader of the rendered page reads: the escapes of the page made their characters and
// its fonts gone.
QString Unescaped(QString text) {
  static const QRegularExpression font(QStringLiteral(R"(\\f[BIRP])"));
  text.remove(font);
  text.replace(QLatin1String("\\-"), QLatin1String("-"));
  text.replace(QLatin1String("\\ "), QLatin1String(" "));
  text.replace(QLatin1String("\\&"), QString());
  text.replace(QLatin1String("\\(aq"), QLatin1String("'"));
  text.replace(QLatin1String("\\e"), QLatin1String("\\"));
  return text;
}

// The page's sections and subsections by their headings ("SYNOPSIS", "search"), each as its
// text with the markup stripped and its white space made single blanks.
std::map<QString, QString> ManSections(const QString& page) {
  std::map<QString, QString> sections;
  QString heading;
  for (const QString& line : page.split(u'\n')) {
    QString text;
    if (line.startsWith(QLatin1String(".\\\""))) continue;
    if (line.startsWith(u'.')) {
      const qsizetype blank = line.indexOf(u' ');
      const QString request = line.mid(1, blank < 0 ? -1 : blank - 1);
      const QStringList arguments = blank < 0 ? QStringList() : RequestArguments(line.mid(blank + 1));
      if (request == QLatin1String("SH") || request == QLatin1String("SS")) {
        heading = Unescaped(arguments.join(u' '));
        continue;
      }
      if (request == QLatin1String("B") || request == QLatin1String("I") || request == QLatin1String("R")) {
        text = arguments.join(u' ');
      } else if (QStringList{"BI", "BR", "IB", "IR", "RB", "RI"}.contains(request)) {
        text = arguments.join(QString());  // alternating fonts, joined without blanks
      }
    } else {
      text = line;
    }
    sections[heading] += u' ' + Unescaped(text);
  }
  for (auto& [name, text] : sections) text = Normalised(text);
  return sections;
}

// The fenced blocks of a Markdown file, each as it is written.
QStringList FencedBlocks(const QString& markdown) {
  QStringList blocks;
  std::optional<QString> block;
  for (const QString& line : markdown.split(u'\n')) {
    if (line.startsWith(QLatin1String("```"))) {
      if (block) {
        blocks << *block;
        block.reset();
      } else {
        block = QString();
      }
    } else if (block) {
      *block += line + u'\n';
    }
  }
  return blocks;
}

// What the documents must say of a command, each with what to call it when it is missing.
std::vector<std::pair<std::string, QString>> Sayings(const CommandLine& command) {
  std::vector<std::pair<std::string, QString>> sayings;
  sayings.emplace_back("the usage line", command.Usage());
  for (const QCommandLineOption& option : command.Options()) {
    sayings.emplace_back("option " + OptionText(option).toStdString() + " with its description",
                         OptionText(option) + u' ' + option.description());
  }
  for (const QString& paragraph : command.description.split(u'\n', Qt::SkipEmptyParts)) {
    sayings.emplace_back("the paragraph of the help \"" + paragraph.left(40).toStdString() + "...\"", paragraph);
  }
  sayings.emplace_back("the exit status", command.exitStatus);
  return sayings;
}

class CommandDocsTest : public testing::TestWithParam<const CommandLine*> {};

TEST_P(CommandDocsTest, TheManualPageSaysWhatTheHelpSays) {
  const CommandLine& command = *GetParam();
  const auto sections = ManSections(ReadSource(DORIX_MAN_PAGE));
  const auto section = sections.find(command.name);
  ASSERT_NE(section, sections.end()) << "docs/dorix.1 has no subsection \".SS " << command.name.toStdString()
                                     << "\" under COMMANDS";
  for (const auto& [what, text] : Sayings(command)) {
    EXPECT_TRUE(section->second.contains(Normalised(text)))
        << "docs/dorix.1, .SS " << command.name.toStdString() << ": " << what << " is not there as `dorix "
        << command.name.toStdString() << " --help` says it (markup stripped, white space made single blanks):\n"
        << Normalised(text).toStdString();
  }
  const auto synopsis = sections.find(QStringLiteral("SYNOPSIS"));
  ASSERT_NE(synopsis, sections.end()) << "docs/dorix.1 has no SYNOPSIS";
  EXPECT_TRUE(synopsis->second.contains(command.Usage()))
      << "docs/dorix.1, SYNOPSIS: the usage line of " << command.name.toStdString() << " is not there:\n"
      << command.Usage().toStdString();
}

TEST_P(CommandDocsTest, TheCommandLinePageHoldsTheHelpAsItIsPrinted) {
  const CommandLine& command = *GetParam();
  const QString page = ReadSource(DORIX_CLI_DOC);
  const QString help = command.Help();
  if (FencedBlocks(page).contains(help)) return;
  // Say what differs: which of its parts the page lacks.
  const QString text = Normalised(page);
  for (const auto& [what, saying] : Sayings(command)) {
    EXPECT_TRUE(text.contains(Normalised(saying)))
        << "docs/cli.md: " << what << " of " << command.name.toStdString() << " is not there:\n"
        << Normalised(saying).toStdString();
  }
  ADD_FAILURE() << "docs/cli.md has no fenced block that is `dorix " << command.name.toStdString()
                << " --help` as it prints it:\n```\n"
                << help.toStdString() << "```";
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, CommandDocsTest, testing::ValuesIn(CommandLines()),
                         [](const testing::TestParamInfo<const CommandLine*>& row) {
                           return row.param->name.toStdString();
                         });

TEST(ProgramDocsTest, TheProgramsOptionsAndHelpAreInBothDocuments) {
  auto sections = ManSections(ReadSource(DORIX_MAN_PAGE));
  for (const QCommandLineOption* option : {&HelpOption(), &VersionOption()}) {
    const QString saying = OptionText(*option) + u' ' + option->description();
    EXPECT_TRUE(sections[QStringLiteral("OPTIONS")].contains(Normalised(saying)))
        << "docs/dorix.1, OPTIONS: option " << OptionText(*option).toStdString()
        << " with its description is not there:\n"
        << saying.toStdString();
  }
  EXPECT_TRUE(sections[QStringLiteral("SYNOPSIS")].contains(ProgramUsage()))
      << "docs/dorix.1, SYNOPSIS: " << ProgramUsage().toStdString() << " is not there";
  EXPECT_TRUE(FencedBlocks(ReadSource(DORIX_CLI_DOC)).contains(ProgramHelp()))
      << "docs/cli.md has no fenced block that is `dorix --help` as it prints it:\n```\n"
      << ProgramHelp().toStdString() << "```";
}

// The page is read as it renders: fonts, escaped dashes and unpaddable blanks gone, the
// arguments of the font requests joined as groff joins them, comments left out.
TEST(ProgramDocsTest, TheManualPageIsReadAsItRenders) {
  const auto sections =
      ManSections(QStringLiteral(".SH SYNOPSIS\n.B dorix set\n.I MAC\n[\\fB\\-\\-address\\fR\\ \\fIA\\fR]\n"
                                 ".SS set\n.TP\n.BI \\-\\-mask \" M\"\nits subnet   mask,\n"
                                 "contiguous\n.\\\" a comment\n.BR \\-h \", \" \\-\\-help\n"));
  EXPECT_EQ(sections.at(QStringLiteral("SYNOPSIS")), QStringLiteral("dorix set MAC [--address A]"));
  EXPECT_EQ(sections.at(QStringLiteral("set")), QStringLiteral("--mask M its subnet mask, contiguous -h, --help"));
}

}  // namespace
}  // namespace dorix::console
