// The command line read into commands, and what the console prints made safe; the commands on
// the fake endpoint where only the console's side differs from the window's.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <map>

#include "console/Arguments.h"
#include "console/CommandLine.h"
#include "console/Commands.h"
#include "console/ConsoleWriter.h"
#include "console/HostRules.h"
#include "console/Output.h"
#include "console/PlanTime.h"
#include "journal/Journal.h"
#include "protocol/Messages.h"
#include "protocol/Wire.h"
#include "site/SiteFile.h"
#include "tests/Exposition.h"
#include "tests/Fakes.h"
#include "tests/Records.h"

namespace dorix::console {
namespace {

using namespace dorix::literals;

// Literals are read as UTF-8, so "café" and "Ω" arrive as the Unicode text a shell would hand
// over. An empty literal stays in the list as an empty argument, which the cases with "" rely on:
// an argument given empty is not the same as one left out.
QStringList Args(std::initializer_list<const char*> args) {
  QStringList list;
  for (const char* a : args) list << QString::fromUtf8(a);
  return list;
}

// Each line is read with std::get, which is itself a check: had ParseArguments returned a
// UsageError or another command, std::get would throw and the test would fail. The fields compared
// afterwards include those the line does not name, so that defaults are held too.
TEST(ConsoleArguments, ReadsEachCommandWithItsOptionsInAnyOrder) {
  const auto search = std::get<SearchCommand>(ParseArguments(Args({"search", "--json", "--wait=1500"})));
  EXPECT_EQ(search.format, Format::Json);
  EXPECT_EQ(search.waitMs, 1500);
  EXPECT_EQ(search.mode, SearchMode::Broadcast);
  EXPECT_FALSE(search.host);
  EXPECT_FALSE(search.sweep);

  const auto sweep = std::get<SearchCommand>(ParseArguments(Args({"search", "--sweep", "10.77.1.0", "--csv"})));
  EXPECT_EQ(sweep.mode, SearchMode::Sweep);
  EXPECT_TRUE(sweep.sweep);
  EXPECT_EQ(sweep.host, "10.77.1.0"_ip);
  EXPECT_EQ(sweep.waitMs, kSearchWaitMs);

  // 10.1.1.255 is a host of 10.1.0.0/16: only the computer's networks can say otherwise.
  const auto host = std::get<SearchCommand>(ParseArguments(Args({"search", "--host=10.1.1.255"})));
  EXPECT_EQ(host.mode, SearchMode::Host);
  EXPECT_EQ(host.host, "10.1.1.255"_ip);
  EXPECT_FALSE(host.sweep);

  // The operand stands between two options, and the MAC is written without separators. Settings
  // that are not given must stay unset and not become zero, since an unset setting is what tells
  // "keep the device's own" from a value to send.
  const auto set = std::get<SetCommand>(
      ParseArguments(Args({"set", "--address", "10.77.1.40", "000E0C0100FF", "--gateway", "0.0.0.0", "--software-ip",
                           "café", "--software-port", "5051", "--restart-wait", "0", "--yes"})));
  EXPECT_EQ(set.mac, MacAddress(0x00, 0x0E, 0x0C, 0x01, 0x00, 0xFF));
  EXPECT_EQ(set.settings.address, "10.77.1.40"_ip);
  EXPECT_FALSE(set.settings.mask);
  EXPECT_FALSE(set.settings.gateway) << "0.0.0.0 keeps the device's own, as in Alter";
  // The é is two bytes in the UTF-8 argument and the one byte E9 in the setting: the text is
  // converted to a one-byte character set for the device. A character outside that set, such as Ω,
  // is refused in the next test.
  EXPECT_EQ(set.settings.softwareIp, std::string("caf\xE9"));
  EXPECT_EQ(set.settings.softwarePort, 5051);
  EXPECT_FALSE(set.settings.terminalId);
  EXPECT_EQ(set.restartWaitSeconds, 0);
  EXPECT_TRUE(set.yes);

  // The plan file follows a flag, so "--dry-run" must not take "plan.csv" as its value, while
  // "--report" must take "r.csv" as its own. The restart wait is not given and comes out as the
  // default.
  const auto apply =
      std::get<ApplyCommand>(ParseArguments(Args({"apply", "--dry-run", "plan.csv", "--report", "r.csv"})));
  EXPECT_EQ(apply.planPath, "plan.csv");
  EXPECT_EQ(apply.reportPath, "r.csv");
  EXPECT_TRUE(apply.dryRun);
  EXPECT_EQ(apply.restartWaitSeconds, kDefaultRestartWaitSeconds);

  const auto watch = std::get<WatchCommand>(
      ParseArguments(Args({"watch", "--json", "--sweep=10.77.1.0", "--interval", "2", "--misses", "5", "--count", "7",
                           "--site", "depot.json", "--metrics", "dorix-depot.prom"})));
  EXPECT_EQ(watch.mode, SearchMode::Sweep);
  EXPECT_EQ(watch.host, "10.77.1.0"_ip);
  EXPECT_EQ(watch.intervalSeconds, 2);
  EXPECT_EQ(watch.misses, 5);
  EXPECT_EQ(watch.count, 7);
  EXPECT_TRUE(watch.json);
  EXPECT_EQ(watch.sitePath, "depot.json");
  EXPECT_EQ(watch.metricsPath, "dorix-depot.prom");
  // A bare watch fixes the defaults: broadcast, 15 seconds, 3 misses. The count 0 stands for "not
  // given" and cannot be asked for, because the parser refuses "--count 0"; such a watch runs
  // until something else ends it.
  const auto plain = std::get<WatchCommand>(ParseArguments(Args({"watch"})));
  EXPECT_EQ(plain.mode, SearchMode::Broadcast);
  EXPECT_EQ(plain.intervalSeconds, 15);
  EXPECT_EQ(plain.misses, 3);
  EXPECT_EQ(plain.count, 0);
  EXPECT_FALSE(plain.json);

  // "--" ends the options: a file may be named like one.
  const auto check = std::get<CheckCommand>(ParseArguments(Args({"check", "--update", "--", "--site.json"})));
  EXPECT_EQ(check.sitePath, "--site.json");
  EXPECT_TRUE(check.update);
  EXPECT_FALSE(check.json);

  // The offset is part of the time: 14:00 at +01:00 is the same instant as 13:00 UTC, and
  // QDateTime compares instants. The MAC is given in lower case with dashes, a third notation
  // beside the bare digits above and the colons used below.
  const auto history = std::get<HistoryCommand>(ParseArguments(
      Args({"history", "--since", "2026-12-01T14:00+01:00", "--json", "--mac=00-0e-0c-01-00-01", "--site", "d.json"})));
  EXPECT_TRUE(history.json);
  EXPECT_EQ(history.mac, MacAddress(0x00, 0x0E, 0x0C, 0x01, 0x00, 0x01));
  EXPECT_EQ(history.since, QDateTime(QDate(2026, 12, 1), QTime(13, 0), QTimeZone::utc()));
  EXPECT_EQ(history.sitePath, "d.json");
  // A date alone is the start of that day in this computer's time.
  const auto day = std::get<HistoryCommand>(ParseArguments(Args({"history", "--since", "2026-12-01"})));
  // startOfDay() is used and not midnight, because in some time zones a change of the clock skips
  // 00:00 on certain days and the day then begins later.
  EXPECT_EQ(day.since, QDate(2026, 12, 1).startOfDay());

  // The two entries are separated by an option with a value: "0" belongs to --restart-wait and
  // must not be taken as an entry. The ids come out in the order they were typed.
  const auto undo = std::get<UndoCommand>(
      ParseArguments(Args({"undo", "3f2a9c1e", "--restart-wait", "0", "eb021069", "--yes", "--dry-run"})));
  EXPECT_EQ(undo.entries, Args({"3f2a9c1e", "eb021069"}));
  EXPECT_FALSE(undo.last);
  EXPECT_TRUE(undo.yes);
  EXPECT_TRUE(undo.dryRun);
  EXPECT_EQ(undo.restartWaitSeconds, 0);
  const auto last = std::get<UndoCommand>(ParseArguments(Args({"undo", "--last"})));
  EXPECT_TRUE(last.last);
  EXPECT_TRUE(last.entries.isEmpty());
  EXPECT_EQ(last.restartWaitSeconds, kDefaultRestartWaitSeconds);
}

// Each line must give a UsageError whose text holds the fragment beside it. Where the fragment has
// the program's prefix and the hint after a line break, it also fixes which help is named: "dorix
// search --help" for an error inside a command, "dorix --help" when no command was recognised.
TEST(ConsoleArguments, RefusesWhatIsNoCommandSayingWhyAndWhereHelpIs) {
  // The table pairs limits with the first value beyond them: 60001 for a wait of at most 60000,
  // 601 for a restart wait of at most 600, 65536 for a terminal id of at most 65535. A change to a
  // range in the parser needs its row changed here.
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {Args({}), "Usage: dorix COMMAND"},
      {Args({"list"}), "dorix: unknown command 'list'\nTry 'dorix --help'."},
      {Args({"search", "--host", "10.77.1.5", "--sweep", "10.77.1.0"}), "cannot both be given"},
      {Args({"search", "--csv", "--json"}), "cannot both be given"},
      {Args({"search", "--host", "10.77.1.256"}), "'10.77.1.256' is not an address"},
      {Args({"search", "--host", "10.77.1.0"}), "10.77.1.0 names a network: use --sweep"},
      {Args({"search", "--sweep", "10.77.1.7"}), "is not a network such as 10.77.1.0"},
      {Args({"search", "--wait", "60001"}), "from 100 to 60000"},
      {Args({"search", "--wait", "-5"}), "from 100 to 60000"},
      {Args({"search", "--wait"}), "dorix search: missing value after '--wait'\nTry 'dorix search --help'."},
      {Args({"search", "--json", "--json"}), "option '--json' is given twice"},
      {Args({"search", "--wait", "600", "--wait=700"}), "option '--wait' is given twice"},
      {Args({"search", "--json=yes"}), "dorix search: unexpected value after '--json'\nTry 'dorix search --help'."},
      {Args({"search", "extra"}), "unexpected argument 'extra'"},
      {Args({"search", "-x"}), "dorix search: unknown option '-x'"},
      {Args({"search", "---json"}), "unknown option '---json'"},
      {Args({"set"}), "the MAC of the device to change is missing"},
      {Args({"set", "00:0E:0C:01:00", "--address", "10.0.0.1"}), "is not a MAC address"},
      {Args({"set", "00:0E:0C:01:00:01"}), "nothing to change"},
      {Args({"set", "00:0E:0C:01:00:01", "--gateway", "0.0.0.0"}), "nothing to change"},
      {Args({"set", "00:0E:0C:01:00:01", "--mask", "255.0.255.0"}), "--mask '255.0.255.0' is not contiguous"},
      {Args({"set", "00:0E:0C:01:00:01", "--terminal-id", "65536"}),
       "--terminal-id '65536' must be a number from 0 to 65535"},
      {Args({"set", "00:0E:0C:01:00:01", "--software-ip", "Ω"}), "a character the device cannot store"},
      {Args({"set", "00:0E:0C:01:00:01", "--software-ip", ""}), "--software-ip needs a value"},
      {Args({"set", "00:0E:0C:01:00:01", "--address", "10.0.0.1", "--restart-wait", "601"}), "from 0 to 600"},
      {Args({"apply"}), "the plan file is missing"},
      {Args({"apply", "a.csv", "b.csv"}), "unexpected argument 'b.csv'"},
      {Args({"apply", "a.csv", "--report="}), "--report needs a file name"},
      {Args({"check"}), "the site file is missing"},
      {Args({"check", ""}), "the site file is missing"},
      {Args({"apply", "", "--dry-run"}), "the plan file is missing"},
      {Args({"check", "s.json", "--csv"}), "dorix check: unknown option '--csv'\nTry 'dorix check --help'."},
      {Args({"check", "a.json", "--update", "b.json"}), "unexpected argument 'b.json'"},
      {Args({"watch", "--interval", "0"}), "--interval '0' is not a number of seconds from 1 to 3600"},
      {Args({"watch", "--interval", "3601"}), "from 1 to 3600"},
      {Args({"watch", "--misses", "0"}), "--misses '0' is not a number from 1 to 100"},
      {Args({"watch", "--count", "0"}), "--count '0' is not a number of searches from 1"},
      {Args({"watch", "--count", "ten"}), "--count 'ten'"},
      {Args({"watch", "--host", "10.77.1.5", "--sweep", "10.77.1.0"}), "cannot both be given"},
      {Args({"watch", "--host", "224.0.0.1"}), "dorix watch: 224.0.0.1 is a multicast address, not a host"},
      {Args({"watch", "--sweep", "10.77.1.7"}), "is not a network such as 10.77.1.0"},
      {Args({"watch", "--site="}), "--site needs a file name"},
      {Args({"watch", "--metrics="}), "--metrics needs a file name"},
      {Args({"watch", "site.json"}), "dorix watch: unexpected argument 'site.json'"},
      {Args({"history", "--mac", "00:0E:0C"}), "'00:0E:0C' is not a MAC address"},
      {Args({"history", "--since", "14:00"}), "'14:00' is not a time such as 2026-12-01"},
      {Args({"history", "--since", "2026-13-01"}), "is not a time"},
      {Args({"history", "--site="}), "--site needs a file name"},
      {Args({"history", "3f2a9c1e"}), "dorix history: unexpected argument '3f2a9c1e'"},
      {Args({"undo"}), "dorix undo: give --last or the entries to undo"},
      {Args({"undo", "--last", "3f2a9c1e"}), "--last and entries cannot both be given"},
      {Args({"undo", "3F2A9C1E"}), "'3F2A9C1E' is not an entry id such as 3f2a9c1e"},
      {Args({"undo", "3f2a9c1"}), "is not an entry id"},
      {Args({"undo", "--last", "--restart-wait", "601"}), "from 0 to 600"},
      {Args({"help", "frobnicate"}), "unknown command 'frobnicate'"},
      {Args({"help", "search", "set"}), "dorix: help takes one command"},
      {Args({"--version", "extra"}), "dorix: unexpected argument 'extra': --version takes none\nTry 'dorix --help'."},
      {Args({"--version", "--version"}), "dorix: option '--version' is given twice"},
      {Args({"--json", "search"}), "dorix: unknown option '--json'\nTry 'dorix --help'."},
  };
  for (const auto& c : cases) {
    const Command command = ParseArguments(c.args);
    // ASSERT leaves the test at the first line that is wrongly taken, since the std::get in the
    // next check would throw on any other alternative. The arguments are printed because the
    // failing row cannot be told from the loop alone.
    ASSERT_TRUE(std::holds_alternative<UsageError>(command)) << c.args.join(' ').toStdString();
    EXPECT_TRUE(std::get<UsageError>(command).text.contains(QString::fromUtf8(c.says)))
        << c.args.join(' ').toStdString() << ": " << std::get<UsageError>(command).text.toStdString();
  }
  // A long or hostile argument is named shortened.
  const auto error = std::get<UsageError>(ParseArguments(QStringList{"search", "--host", QString(5000, u'x')}));
  // The bound is on the whole message, with prefix and hint, while the argument has 5000
  // characters. The name in the message must therefore be cut, not merely wrapped.
  EXPECT_LT(error.text.size(), 200);
}

// Nothing that is never a host is asked as one, and no sweep sends to the limited broadcast,
// multicast, loopback or 0.0.0.0/8. An address ending in .255 is a host in a larger network.
TEST(ConsoleArguments, NothingThatIsNoHostIsAskedAsOne) {
  const struct {
    QStringList args;
    const char* says;  // nothing: taken
  } cases[] = {
      {Args({"search", "--host", "255.255.255.255"}), "255.255.255.255 is the broadcast address, not a host"},
      {Args({"search", "--host", "224.0.0.1"}), "224.0.0.1 is a multicast address, not a host"},
      {Args({"search", "--host", "239.255.255.250"}), "239.255.255.250 is a multicast address"},
      {Args({"search", "--host", "127.0.0.1"}), "127.0.0.1 is a loopback address (this computer itself), not a host"},
      {Args({"search", "--host", "127.255.255.254"}), "is a loopback address"},
      {Args({"search", "--host", "0.0.0.0"}), "0.0.0.0 is no address at all, not a host"},
      {Args({"search", "--host", "0.1.2.3"}), "0.1.2.3 is an address of 0.0.0.0/8"},
      {Args({"search", "--sweep", "255.255.255.0"}),
       "a sweep of 255.255.255.0/24 would ask 255.255.255.255, the broadcast address, not a host"},
      {Args({"search", "--sweep", "224.0.0.0"}), "a sweep of 224.0.0.0/24 would ask 224.0.0.1, a multicast address"},
      {Args({"search", "--sweep", "239.255.255.0"}), "would ask 239.255.255.1, a multicast address"},
      {Args({"search", "--sweep", "127.0.0.0"}), "would ask 127.0.0.1, a loopback address"},
      {Args({"search", "--sweep", "0.0.0.0"}), "would ask 0.0.0.1, an address of 0.0.0.0/8"},
      {Args({"search", "--host", "10.1.1.255"}), nullptr},
      {Args({"search", "--host", "223.255.255.254"}), nullptr},
      {Args({"search", "--host", "1.0.0.1"}), nullptr},
      {Args({"search", "--sweep", "223.255.255.0"}), nullptr},
      {Args({"search", "--sweep", "1.0.0.0"}), nullptr},
      {Args({"search", "--sweep", "128.0.0.0"}), nullptr},
  };
  for (const auto& c : cases) {
    const Command command = ParseArguments(c.args);
    const std::string line = c.args.join(' ').toStdString();
    // A row without a text must be taken as a search. It goes on to the next row here, because
    // there is no error to read and fromUtf8 of a null pointer would give an empty string that any
    // text contains.
    if (!c.says) {
      EXPECT_TRUE(std::holds_alternative<SearchCommand>(command)) << line;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<UsageError>(command)) << line;
    const QString& text = std::get<UsageError>(command).text;
    // The prefix is checked apart from the fragment, so that a refusal made by the address rules
    // still names the command it was given to.
    EXPECT_TRUE(text.startsWith(QLatin1String("dorix search: "))) << line << ": " << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << line << ": " << text.toStdString();
  }
}

// A host address that one of the computer's networks makes its own or its broadcast address:
// what the search of a host refuses once it knows the networks.
TEST(ConsoleHosts, TheOwnAndBroadcastAddressesOfTheComputersNetworksAreNoHosts) {
  // Builds one adapter's address with its mask. Only adapter, address and mask are set; the other
  // fields keep their defaults.
  const auto local = [](const char* adapter, Ipv4Address ip, Ipv4Address mask) {
    LocalAddress a;
    a.adapter = QString::fromLatin1(adapter);
    a.ip = ip;
    a.mask = mask;
    return a;
  };
  InterfaceReport report;
  report.addresses = {
      local("eth0", "10.77.1.1"_ip, "255.255.255.0"_ip),       local("eth1", "10.1.0.5"_ip, "255.255.0.0"_ip),
      local("eth2", "192.168.7.130"_ip, "255.255.255.128"_ip), local("p2p", "192.168.5.0"_ip, "255.255.255.254"_ip),
      local("tun0", "172.16.9.9"_ip, "255.255.255.255"_ip),    local("down", "0.0.0.0"_ip, "0.0.0.0"_ip)};
  const struct {
    Ipv4Address host;
    const char* says;  // nothing: a host
  } cases[] = {
      {"10.77.1.255"_ip,
       "10.77.1.255 is the broadcast address of 10.77.1.0/24, the network of eth0 (10.77.1.1/24): "
       "not a host"},
      {"10.1.255.255"_ip, "10.1.255.255 is the broadcast address of 10.1.0.0/16, the network of eth1 (10.1.0.5/16)"},
      {"10.1.1.255"_ip, nullptr},
      {"10.1.1.0"_ip, nullptr},
      {"192.168.7.128"_ip, "192.168.7.128 is the address of 192.168.7.128/25 itself, the network of eth2"},
      {"192.168.7.255"_ip, "192.168.7.255 is the broadcast address of 192.168.7.128/25"},
      {"192.168.7.127"_ip, nullptr},
      {"192.168.5.1"_ip, nullptr},  // a /31 has neither
      {"172.16.9.9"_ip, nullptr},   // nor a /32
      {"255.255.255.254"_ip, nullptr},
      {"10.77.1.20"_ip, nullptr},
  };
  for (const auto& c : cases) {
    // NotAHostOn gives the reason for a refusal, or nothing when the address can be a host. The
    // result is thus true for the bad case, which is why the rows without a text expect false.
    const auto why = NotAHostOn(c.host, report);
    if (!c.says) {
      // The message dereferences `why`, which is allowed here: gtest evaluates what is streamed
      // only when the check fails, and it fails only when `why` holds a text.
      EXPECT_FALSE(why) << c.host.Text() << ": " << why->toStdString();
    } else {
      ASSERT_TRUE(why) << c.host.Text();
      // Only the start is compared, so most rows can leave out the closing words; the first row
      // spells out the whole sentence up to "not a host".
      EXPECT_TRUE(why->startsWith(QString::fromUtf8(c.says))) << why->toStdString();
    }
  }
}

// -h and --help anywhere after the command give its help, whatever else the line holds, but not
// after "--"; options come before or after the operand, with their value after a blank or "=".
TEST(ConsoleArguments, HelpAnywhereAndOptionsInEitherPlaceAndForm) {
  // The text is taken from the command's own description and compared with what the parser
  // returns, so the two ways to the help cannot drift apart.
  const QString setHelp = SetCommandLine().Help();
  // Help wins over errors on the same line: "--bogus" is unknown and "--address" lacks a proper
  // value, yet neither is reported. In the third line "--help" stands where a value is expected
  // and still asks for help, unlike "-5" after "--wait" below, which is taken as the value.
  for (const QStringList& args :
       {Args({"set", "--address", "10.0.0.1", "00:0E:0C:01:00:01", "-h"}), Args({"set", "--bogus", "--help"}),
        Args({"set", "--address", "--help"}), Args({"help", "set"}), Args({"--help", "set"}), Args({"-h", "set"})}) {
    const Command command = ParseArguments(args);
    ASSERT_TRUE(std::holds_alternative<HelpText>(command)) << args.join(' ').toStdString();
    EXPECT_EQ(std::get<HelpText>(command).text, setHelp) << args.join(' ').toStdString();
  }
  // With no command named, the four forms give the program's help. "help --help" belongs here: the
  // second word is an option and not the name of a command.
  for (const QStringList& args : {Args({"help"}), Args({"--help"}), Args({"-h"}), Args({"help", "--help"})}) {
    EXPECT_EQ(std::get<HelpText>(ParseArguments(args)).text, ProgramHelp()) << args.join(' ').toStdString();
  }
  const auto check = std::get<CheckCommand>(ParseArguments(Args({"check", "--json", "--", "--help"})));
  EXPECT_EQ(check.sitePath, "--help");
  EXPECT_TRUE(check.json);

  // The same three settings in three orders, each mixing "=" with a blank differently. The restart
  // wait of 9 differs from the terminal id of 7, so values swapped between options would show.
  for (const QStringList& args : {Args({"set", "00:0E:0C:01:00:01", "--terminal-id=7", "--restart-wait", "9"}),
                                  Args({"set", "--terminal-id", "7", "00:0E:0C:01:00:01", "--restart-wait=9"}),
                                  Args({"set", "--restart-wait=9", "--terminal-id=7", "00:0E:0C:01:00:01"})}) {
    const Command command = ParseArguments(args);
    ASSERT_TRUE(std::holds_alternative<SetCommand>(command)) << args.join(' ').toStdString();
    const auto& set = std::get<SetCommand>(command);
    EXPECT_EQ(set.settings.terminalId, 7) << args.join(' ').toStdString();
    EXPECT_EQ(set.restartWaitSeconds, 9) << args.join(' ').toStdString();
    EXPECT_EQ(set.mac, MacAddress(0x00, 0x0E, 0x0C, 0x01, 0x00, 0x01));
  }
  // A value may look like an option: it is the value.
  EXPECT_TRUE(
      std::get<UsageError>(ParseArguments(Args({"search", "--wait", "-5"}))).text.contains("from 100 to 60000"));
}

TEST(ConsoleArguments, EachHelpNamesEveryOptionWithinEightyColumns) {
  // The loop runs over CommandLines(), so a command added there is held to these rules without a
  // change to this test.
  for (const CommandLine* command : CommandLines()) {
    const QString help = std::get<HelpText>(ParseArguments({command->name, QStringLiteral("--help")})).text;
    EXPECT_TRUE(help.startsWith(QLatin1String("Usage: dorix ") + command->name)) << help.toStdString();
    EXPECT_EQ(std::get<HelpText>(ParseArguments({QStringLiteral("help"), command->name})).text, help);
    EXPECT_TRUE(help.contains(QLatin1String("\nExit status: "))) << help.toStdString();
    for (const QCommandLineOption& option : command->Options()) {
      // The line break and two blanks before the option and the two blanks after it ask for an
      // entry of its own in the list. A mention of the option inside a sentence, or a longer
      // option that begins the same, does not meet this.
      EXPECT_TRUE(help.contains(QLatin1String("\n  ") + OptionText(option) + QLatin1String("  ")))
          << command->name.toStdString() << " " << OptionText(option).toStdString();
    }
    // 79 characters leave the last of eighty columns free, as some terminals wrap a line that
    // fills the whole width.
    for (const QString& line : help.split(u'\n')) EXPECT_LE(line.size(), 79) << line.toStdString();
  }
  const QString program = std::get<HelpText>(ParseArguments(Args({"--help"}))).text;
  for (const CommandLine* command : CommandLines()) {
    EXPECT_TRUE(program.contains(QLatin1String("\n  ") + command->name)) << command->name.toStdString();
  }
  for (const QString& line : program.split(u'\n')) EXPECT_LE(line.size(), 79) << line.toStdString();
  // DORIX_VERSION is joined to the literals beside it at compile time, so it has to be defined as
  // a string literal; a bare number would not compile here.
  EXPECT_EQ(std::get<HelpText>(ParseArguments(Args({"--version"}))).text, "dorix " DORIX_VERSION "\n");
}

// The history of the journal in the user's data folder: a hostile label is shown as text on a
// terminal and reads back whole from the JSON; the filters keep what they name.
TEST(ConsoleHistory, HostileLabelsAreShownAsTextAndTheFiltersKeepWhatTheyName) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  const QByteArray old = qgetenv("XDG_DATA_HOME");
  // The variable moves the user's data folder into the temporary directory. It has to be set
  // before JournalFolder() is asked and before the command runs, so that the journal written here
  // and the one `history` reads are the same and hold no entries of the person running the tests.
  // It applies to the whole process, hence the restore at the end.
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  // The literal is split before "31m" because a hexadecimal escape takes every hex digit that
  // follows: "\x9B31m" would be read as one oversized escape. Joined after translation, the pieces
  // give U+009B followed by "31m". The label also starts with "=", as a spreadsheet formula would.
  const QString hostile = QString::fromUtf8(
      "=HYPERLINK(\"http://x\")\x1b[2J\xC2\x9B"
      "31m");
  QDateTime now = QDateTime::currentDateTime();
  JournalOptions options;
  // The clock captures `now` by reference, so moving `now` between two records is all it takes to
  // date the second one later.
  options.clock = [&] { return now; };
  Journal journal(JournalFolder(), Recorder{"pc", "anna", "1.5.0"}, options);
  Change c;
  c.by = SentBy::ConsoleSet;
  c.sent = AlterSettings{MacAddress(0x00, 0x0E, 0x0C, 0x01, 0x00, 0x01),
                         {10, 77, 1, 40},
                         {255, 255, 255, 0},
                         {10, 77, 1, 1},
                         5051,
                         "10.77.1.5",
                         140};
  c.label = hostile;
  const JournalEntry first = journal.Record(c);
  // The first entry is dated today and the second two days later. The --since case below uses the
  // day between them, `now` less one day, so the filter must drop exactly the first.
  now = now.addDays(2);
  c.sent.mac = MacAddress(0x00, 0x0E, 0x0C, 0x01, 0x00, 0x02);
  c.label = QStringLiteral("Gate 2");
  const JournalEntry second = journal.Record(c);

  struct Case {
    QStringList args;
    int status;
    std::vector<QString> ids;  // listed, newest first
  };
  // Both entries match without a filter; each filter then leaves one. The last MAC is in no entry:
  // an empty list is reported through the status kDoesNotHold, so a script can tell it without
  // reading the JSON.
  const Case cases[] = {
      {Args({"history", "--json"}), kHolds, {second.id, first.id}},
      {Args({"history", "--json", "--mac", "00:0e:0c:01:00:01"}), kHolds, {first.id}},
      {QStringList{"history", "--json", "--since", now.addDays(-1).toString(Qt::ISODate)}, kHolds, {second.id}},
      {Args({"history", "--json", "--mac", "00:0e:0c:01:00:03"}), kDoesNotHold, {}},
  };
  for (const Case& k : cases) {
    // New buffers for each case: the output is parsed as one JSON document, which the text of two
    // runs together would not be.
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ConsoleIo io{out, err};
    // The services stay empty because `history` reads files and needs no endpoint, adapters or
    // waits. A history that began to use the network would fail here.
    ConsoleServices none;
    EXPECT_EQ(console::Run(ParseArguments(k.args), none, io), k.status) << k.args.join(' ').toStdString();
    // A missing "entries" also turns into an empty array, so for the case without matches the
    // status checked above is what carries the test.
    const QJsonArray entries = QJsonDocument::fromJson(out.data())["entries"].toArray();
    std::vector<QString> ids;
    for (const auto& e : entries) ids.push_back(e.toObject()["id"].toString());
    EXPECT_EQ(ids, k.ids) << k.args.join(' ').toStdString();
    for (const auto& e : entries) {
      if (e.toObject()["id"].toString() == first.id) {
        // The JSON gives the label back with its control characters intact: they are escaped in
        // the bytes, not replaced. Only the table loses them.
        EXPECT_EQ(e.toObject()["label"].toString(), hostile);
      }
    }
  }

  QBuffer out, err;
  out.open(QIODevice::WriteOnly);
  err.open(QIODevice::WriteOnly);
  ConsoleIo io{out, err};
  ConsoleServices none;
  EXPECT_EQ(console::Run(ParseArguments(Args({"history"})), none, io), kHolds);
  const QString table = QString::fromUtf8(out.data());
  // In the table ESC and U+009B each become one U+FFFD and the harmless rest, "[2J" and "31m",
  // stays visible. The leading "=" is left as it is, since a terminal does not evaluate it.
  EXPECT_TRUE(
      table.contains(QString::fromUtf8("=HYPERLINK(\"http://x\")\uFFFD[2J\uFFFD"
                                       "31m")))
      << table.toStdString();
  EXPECT_FALSE(table.contains(u'\x1b'));
  // The short id must appear whole, as it is what a user copies into `undo`, and the sender
  // SentBy::ConsoleSet is shown as the command that was typed.
  EXPECT_TRUE(table.contains(first.id) && table.contains(QStringLiteral("dorix set")));
  qputenv("XDG_DATA_HOME", old);
}

// A site file keeps its devices' changes: `history --site` lists them beside the journal's for
// the site's devices, each once, newest first, and nothing of a device the site does not list.
TEST(ConsoleHistory, TheSitesOwnChangesTravelWithItsFile) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  const QByteArray old = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  const MacAddress gate(0x00, 0x0E, 0x0C, 0x01, 0x00, 0x01), other(0x00, 0x0E, 0x0C, 0x01, 0x00, 0x09);
  QDateTime now = QDateTime::currentDateTime();
  JournalOptions options;
  options.clock = [&] { return now; };
  Journal journal(JournalFolder(), Recorder{"pc", "anna", "1.5.0"}, options);
  Change c;
  c.by = SentBy::ConsoleSet;
  c.sent = AlterSettings{gate, {10, 77, 1, 40}, {255, 255, 255, 0}, {10, 77, 1, 1}, 5051, "10.77.1.5", 140};
  const JournalEntry here = journal.Record(c);
  // The second change goes to a device that the site does not list. Its entry is in the journal
  // only, and a minute newer, so it would head the list if the filter by the site's devices
  // failed.
  c.sent.mac = other;
  now = now.addSecs(60);
  const JournalEntry notInSite = journal.Record(c);

  // Sent from another computer a day before, kept in the site file; and this computer's entry,
  // kept there too, listed once.
  JournalEntry elsewhere = here;
  // A copy of this computer's entry becomes a different one through its own journal and id; the
  // run follows the id. Without them it would count as the same change as `here` and the two would
  // be listed once.
  elsewhere.journal = QStringLiteral("0badf00d");
  elsewhere.id = QStringLiteral("1234abcd");
  elsewhere.change.run = elsewhere.id;
  elsewhere.time = here.time.addDays(-1);
  elsewhere.recorder = Recorder{"LAPTOP-7", "ben", "1.5.0"};
  Site site;
  site.name = QStringLiteral("Depot");
  site.devices.push_back(SiteDevice{gate, QStringLiteral("Gate 1"), {}, {}, std::nullopt});
  // `here` is now in both places, the journal and the site file, and must be merged into one line.
  // The site holds the older change first, so the expected order, newest first, is not simply that
  // of the file.
  site.changes = {elsewhere, here};
  const QString path = data.filePath("depot.json");
  SaveSiteFile(path, site);

  QBuffer out, err;
  out.open(QIODevice::WriteOnly);
  err.open(QIODevice::WriteOnly);
  ConsoleIo io{out, err};
  ConsoleServices none;
  EXPECT_EQ(console::Run(ParseArguments(QStringList{"history", "--json", "--site", path}), none, io), kHolds)
      << err.data().toStdString();
  std::vector<std::pair<QString, QString>> listed;
  for (const auto& e : QJsonDocument::fromJson(out.data())["entries"].toArray()) {
    listed.emplace_back(e.toObject()["id"].toString(), e.toObject()["computer"].toString());
  }
  // Comparing the whole list checks several things at once: the order, that `here` is not doubled,
  // and that the other device's change is absent. The computer's name shows that each entry keeps
  // its own recorder and not the one reading it.
  EXPECT_EQ(listed, (std::vector<std::pair<QString, QString>>{{here.id, "pc"}, {elsewhere.id, "LAPTOP-7"}}));
  (void)notInSite;
  qputenv("XDG_DATA_HOME", old);
}

// What reaches a terminal: C0 (ESC), DEL, C1 (U+009B is a CSI to some terminals) and the marks
// that reorder a line are shown as U+FFFD; the rest as it is.
TEST(ConsoleOutput, TerminalTextShowsNoControlCharacter) {
  // The literal is split after "\x9B" so that "31" is not read as part of the escape. The bytes E2
  // 80 AE are U+202E, which turns the direction of the text after it: "gnp.exe" could then be
  // shown reversed, as if the name ended in "png".
  const QString hostile = QString::fromUtf8(
      "a\x1b[2Jb\x7f\xC2\x9B"
      "31mc\xE2\x80\xAEgnp.exe\td\u00e9");
  const QString shown = TerminalText(hostile);
  const QString r(QChar::ReplacementCharacter);
  // Five characters are replaced, each by exactly one U+FFFD: ESC, DEL, U+009B, U+202E and the
  // tab. Two stand side by side, which shows that a run of them is not merged into one. The é is
  // kept.
  EXPECT_EQ(shown, "a" + r + "[2Jb" + r + r + "31mc" + r + "gnp.exe" + r + "d\u00e9");
  // TerminalLines is for text of several lines: the line break stays, while the ESC directly
  // before it is still replaced.
  EXPECT_EQ(TerminalLines(QStringLiteral("one\x1b\ntwo")), "one" + r + "\ntwo");
  // Half of a surrogate pair, which a site file can hold as a \u escape, is no character.
  EXPECT_EQ(TerminalText(QString(QChar(0xD800)) + "x" + QChar(0xDC00) + QString::fromUtf8("\U0001F6AA")),
            r + "x" + r + QString::fromUtf8("\U0001F6AA"));
}

// The console's JSON is strict: a lone surrogate is written as U+FFFD, a whole pair as it is.
TEST(ConsoleOutput, JsonNeverCarriesALoneSurrogate) {
  const QString pair = QString::fromUtf8("\U0001F6AA");
  // The first surrogate lacks its second half because "a" follows, and 0xDFFF is a second half
  // with no first. It is directly followed by a whole pair, which must survive. The array checks
  // that nested values are treated like the members of the object.
  const QJsonObject object{{QStringLiteral("label"), QString(QChar(0xD800)) + "a" + QChar(0xDFFF) + pair},
                           {QStringLiteral("list"), QJsonArray{QString(QChar(0xDC00))}}};
  const QByteArray bytes = JsonBytes(object);
  EXPECT_FALSE(bytes.contains("\\ud800")) << bytes.toStdString();
  EXPECT_FALSE(bytes.contains("\\udfff"));
  EXPECT_FALSE(bytes.contains("\\udc00"));
  // A "?" would mean that the halves were lost in a conversion to bytes instead of being replaced
  // by U+FFFD; no character of the input is a question mark.
  EXPECT_FALSE(bytes.contains("?"));
  const QJsonDocument read = QJsonDocument::fromJson(bytes);
  const QString r(QChar::ReplacementCharacter);
  EXPECT_EQ(read.object()[QStringLiteral("label")].toString(), r + "a" + r + pair);
  EXPECT_EQ(read.object()[QStringLiteral("list")].toArray().at(0).toString(), r);
}

TEST(ConsoleOutput, JsonEscapesWhatATerminalWouldTakeAndReadsBackTheSame) {
  QString every;
  // U+0000 to U+20FF takes in all of C0, DEL and C1, and also the line separator U+2028 and the
  // marks U+202E and U+2066 that are looked for below. NUL is among them, so the text must be
  // carried by length and not end at its first character.
  for (char16_t c = 0; c < 0x2100; ++c) {
    if (!QChar::isSurrogate(c)) every += QChar(c);
  }
  const QJsonObject object{{QStringLiteral("text"), every}};
  const QByteArray bytes = JsonBytes(object);
  QJsonParseError error;
  const QJsonDocument read = QJsonDocument::fromJson(bytes, &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  EXPECT_EQ(read.object()[QStringLiteral("text")].toString(), every);
  // Each entry is the UTF-8 form of one character that must appear as an escape and not as itself:
  // ESC, DEL, the first of C1, U+009B, the last of C1, U+2028, U+202E and U+2066.
  for (const char* raw :
       {"\x1b", "\x7f", "\xC2\x80", "\xC2\x9B", "\xC2\x9F", "\xE2\x80\xA8", "\xE2\x80\xAE", "\xE2\x81\xA6"}) {
    // The bytes are printed in hexadecimal so that a failing test does not send the control
    // character to the terminal it reports on.
    EXPECT_FALSE(bytes.contains(raw)) << "raw " << QByteArray(raw).toHex().toStdString();
  }
  EXPECT_TRUE(bytes.contains("\xC2\xA0"));  // U+00A0 is no control: written as it is
  EXPECT_TRUE(bytes.contains("\\u009b"));
}

TEST(ConsoleOutput, TablesAlignTheirColumnsAndShowEachCellSafe) {
  // The widest cell of the first column, "00 0E 0C", has 8 characters; with two blanks between
  // columns the second starts at position 10, so "MAC" is followed by 7 blanks and "00 0E" by 5.
  // The last column is not padded, and the replaced ESC is one character of its cell.
  const QString text = TextTable({"MAC", "Model"}, {{"00 0E", "x\x1b"}, {"00 0E 0C", "y"}});
  EXPECT_EQ(text, QString("MAC       Model\n00 0E     x") + QChar(QChar::ReplacementCharacter) + "\n00 0E 0C  y\n");
}

// The console's side of the engine: its sweep's progress on a terminal, and Ctrl+C.
class ConsoleCommandTest : public testing::Test {
 protected:
  ConsoleCommandTest() {
    auto fakeEndpoint = std::make_unique<test::FakeEndpoint>();
    auto adapters = std::make_unique<test::FakeAdapterQuery>();
    // The raw pointers are taken before the fakes move into `services`, which owns them from then
    // on. They stay valid as long as the fixture, and let a test steer the fake while the command
    // under test uses it through its interface.
    endpoint = fakeEndpoint.get();
    adapters->SetAddresses({"10.0.0.9"});
    services.endpoint = std::move(fakeEndpoint);
    services.adapters = std::move(adapters);
    auto fakeWaits = std::make_unique<test::FakeWaits>();
    waits = fakeWaits.get();
    services.waits = std::move(fakeWaits);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
  }
  // Takes the way of the real program, from the words of the line to the exit status, so a line
  // that does not parse ends as a usage error and not as a crash of the test.
  int Run(const QStringList& args) { return console::Run(ParseArguments(args), services, io); }

  ConsoleServices services;
  test::FakeEndpoint* endpoint = nullptr;
  test::FakeWaits* waits = nullptr;
  QBuffer out, err;
  // `io` refers to the two buffers above it, so it is declared after them: members are built in
  // order and destroyed in reverse.
  ConsoleIo io{out, err};
};

TEST_F(ConsoleCommandTest, ASweepShowsItsProgressOnATerminalOnly) {
  io.errIsTerminal = true;
  // The fake reports each datagram as a line of text, and the answer is delivered from within the
  // send. The device's number 0x50 is only the last byte of its MAC; its address ends in decimal
  // 50, which is what the line is compared with.
  endpoint->onSend = [&](const std::string& line) {
    if (line == "send 10.0.0.50:5051") endpoint->Deliver(test::Store({test::Device(0x50, {10, 0, 0, 50})}));
  };
  EXPECT_EQ(Run(Args({"search", "--sweep", "10.0.0.0", "--json"})), kHolds);
  const QByteArray progress = err.data();
  // Each step begins with a carriage return and no line break, so it overwrites the one before on
  // the same line. A sweep of a /24 counts 255 hosts, the address ending in .255 included.
  EXPECT_TRUE(progress.startsWith("\rAsking host 1 of 255\rAsking host 2 of 255")) << progress.left(80).toStdString();
  EXPECT_TRUE(progress.contains("\rAsking host 255 of 255"));
  // The return followed by ESC [K erases the line, so that what is printed next does not stand on
  // the remains of the progress.
  EXPECT_TRUE(progress.endsWith("\r\x1b[K")) << "the progress line is cleared at the end";
  EXPECT_EQ(QJsonDocument::fromJson(out.data()).object()["devices"].toArray().size(), 1);

  out.buffer().clear();
  err.buffer().clear();
  // Emptying the byte array does not move the buffer's position. Without going back to 0 the next
  // write would land at the old position and the start would be filled up, which spoils both the
  // JSON and the comparison with an empty text.
  out.seek(0);
  err.seek(0);
  io.errIsTerminal = false;
  EXPECT_EQ(Run(Args({"search", "--sweep", "10.0.0.0", "--json"})), kHolds);
  EXPECT_EQ(err.data(), QByteArray());
}

TEST_F(ConsoleCommandTest, CtrlCEndsASweepAfterItsHostAndListsWhatAnswered) {
  bool interrupted = false;
  io.stopAsked = [&] { return interrupted; };
  endpoint->onSend = [&](const std::string& line) {
    if (line == "send 10.0.0.3:5051") {
      endpoint->Deliver(test::Store({test::Device(0x03, {10, 0, 0, 3})}), {{10, 0, 0, 3}, 5051, {{10, 0, 0, 9}, 2}});
      // The stop is asked while host 3 is being sent to, after its answer has been delivered. The
      // sweep looks at it between hosts: hosts 1, 2 and 3 have been asked, and neither the rest
      // nor a second round for the silent ones follows.
      interrupted = true;
    }
  };
  EXPECT_EQ(Run(Args({"search", "--sweep", "10.0.0.0"})), kHolds);
  int asked = 0;
  // rfind with position 0 is true only for a line that starts with "send "; the result of the
  // comparison counts as 0 or 1. Other lines of the log are passed over.
  for (const std::string& line : endpoint->log) asked += line.rfind("send ", 0) == 0;
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(out.data().contains("00 0E 0C 0A FF 03"));
}

TEST_F(ConsoleCommandTest, AFailureToOpenTheEndpointIsSaidOnStandardErrorWithStatusTwo) {
  endpoint->failOpen = true;
  EXPECT_EQ(Run(Args({"search"})), kCannotRun);
  // The whole of standard error is compared, so the reason is said once and without more around
  // it. Standard output stays empty, so a program reading it does not take an error for a result.
  EXPECT_EQ(err.data(), QByteArray("open failed\n"));
  EXPECT_EQ(out.data(), QByteArray());
}

// The longest a plan takes, as the help of set and apply says it: a device that answers the
// search and never again gets every round, each with its restart wait and all its checks.
TEST_F(ConsoleCommandTest, APlanTakesNoLongerThanItsHelpSays) {
  QTemporaryDir dir;
  const QString plan = dir.filePath(QStringLiteral("plan.csv"));
  QFile file(plan);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("MAC Address,Terminal ID\n00 0E 0C 0A FF 50,7\n");
  // The file is closed before the command opens it, since what is still in QFile's buffer would be
  // missing from the plan.
  file.close();
  bool changed = false;
  endpoint->onSend = [&](const std::string& line) {
    // A datagram of any size other than the search request is a change. From the first one on, the
    // device no longer answers: it was found, was sent its setting and cannot be verified, which
    // drives the plan through all its rounds.
    if (endpoint->payloads.back().size() != wire::kSearchRequestSize) changed = true;
    if (line == "broadcast :5051" && !changed) endpoint->Deliver(test::Store({test::Device(0x50, {10, 0, 0, 50})}));
  };
  for (const int restartWait : {0, kDefaultRestartWaitSeconds, 30}) {
    // Both are set back for each restart wait: the device must answer the first search again, and
    // the sleeps must be those of this run alone. The waits are faked, so the sum is what would
    // have passed and the test itself does not wait.
    changed = false;
    waits->sleeps.clear();
    EXPECT_EQ(Run({QStringLiteral("apply"), plan, QStringLiteral("--restart-wait"), QString::number(restartWait)}),
              kDoesNotHold);
    EXPECT_TRUE(out.data().contains("in 3 rounds")) << out.data().toStdString();
    int waited = 0;
    for (const int ms : waits->sleeps) waited += ms;
    // The two bounds hold the promise from both sides. The sum may reach PlanLongestSeconds but
    // not exceed it, and must come within two seconds of it. A further wait or round added to the
    // engine breaks the first; a formula that is too generous breaks the second.
    EXPECT_LE(waited, PlanLongestSeconds(restartWait) * 1000) << restartWait;
    EXPECT_GT(waited, (PlanLongestSeconds(restartWait) - 2) * 1000) << restartWait << ": the help says far too long";
  }
  // The number in the help is compared with the same function, so the text cannot keep an old
  // figure when the waits change.
  EXPECT_TRUE(ApplyCommandLine().Help().contains(
      QStringLiteral("%1 s with the default").arg(PlanLongestSeconds(kDefaultRestartWaitSeconds))));
}

// Ctrl+C during apply, once the first change is sent: no more is sent, the status is 1 (as the
// help and docs/cli.md say) and the report is written with what is known of each device.
TEST_F(ConsoleCommandTest, CtrlCDuringApplyEndsWithStatusOneAndStillWritesTheReport) {
  QTemporaryDir dir;
  const QString plan = dir.filePath(QStringLiteral("plan.csv"));
  const QString report = dir.filePath(QStringLiteral("report.csv"));
  QFile file(plan);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("MAC Address,Terminal ID\n00 0E 0C 0A FF 50,7\n00 0E 0C 0A FF 51,8\n");
  file.close();
  bool interrupted = false;
  io.stopAsked = [&] { return interrupted; };
  int changes = 0;
  endpoint->onSend = [&](const std::string& line) {
    // The search request is told from a change by its size, as its target alone would not do. The
    // stop is set inside the first change, so that change has already left when the command next
    // asks whether to stop.
    if (endpoint->payloads.back().size() != wire::kSearchRequestSize) {
      ++changes;
      interrupted = true;
    } else if (line == "broadcast :5051") {
      endpoint->Deliver(test::Store({test::Device(0x50, {10, 0, 0, 50}), test::Device(0x51, {10, 0, 0, 51})}));
    }
  };
  EXPECT_EQ(Run({QStringLiteral("apply"), plan, QStringLiteral("--report"), report}), kDoesNotHold);
  // Two devices were found and both had something to change; one change shows that the second was
  // held back.
  EXPECT_EQ(changes, 1);
  QFile written(report);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the report is written after Ctrl+C";
  const QByteArray csv = written.readAll();
  // The two devices end differently: the first was sent its change but not checked afterwards, the
  // second was left untouched. The report must keep them apart, as only the first may have
  // changed.
  EXPECT_TRUE(csv.contains("Not verified")) << csv.toStdString();
  EXPECT_TRUE(csv.contains("Not sent")) << csv.toStdString();
  // simplified() turns the line breaks and indents of the wrapped help into single blanks, so the
  // sentence is found wherever it is broken.
  EXPECT_TRUE(ApplyCommandLine().Help().simplified().contains(
      QStringLiteral("the report is written; the exit status is then 1")));
}

// A stand-in for standard output on a full disk: it takes `room` bytes, then refuses.
class FullDevice final : public QIODevice {
 public:
  // Opened write-only and unbuffered, so each write reaches writeData at once and its failure is
  // returned by the same call. With the default room of 0 the first byte is already refused.
  explicit FullDevice(qint64 room = 0) : room_(room) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
  QByteArray written;
  // The reason can be changed by a test, to tell a first failure from a later one.
  QString why = QStringLiteral("No space left on device");

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  // Takes as much as still fits and refuses once nothing does, as a real disk does. With room for
  // 5 bytes and 3 written, a write of 5 takes 2 and returns 2; the next finds no room, sets the
  // error text and returns -1. A caller must therefore treat a short count as "try the rest", not
  // as success or failure.
  qint64 writeData(const char* data, qint64 size) override {
    const qint64 n = std::min(size, room_ - written.size());
    if (n <= 0) {
      setErrorString(why);
      return -1;
    }
    written.append(data, n);
    return n;
  }

 private:
  qint64 room_;
};

// Output that is lost is no success: the help, the version and a command whose standard output
// cannot be written end with status 2, and standard error says why.
TEST_F(ConsoleCommandTest, OutputThatCannotBeWrittenEndsWithStatusTwoAndSaysWhy) {
  endpoint->onSend = [&](const std::string& line) {
    if (line == "broadcast :5051") endpoint->Deliver(test::Store({test::Device(0x50, {10, 0, 0, 50})}));
  };
  for (const QStringList& args : {Args({"--version"}), Args({"--help"}), Args({"search", "--help"}),
                                  Args({"search", "--json"}), Args({"search"})}) {
    // A new device and writers for each line, because a ConsoleWriter keeps its failure and would
    // carry it into the next case.
    FullDevice full;
    ConsoleWriter writer(full);
    QBuffer errors;
    errors.open(QIODevice::WriteOnly);
    ConsoleWriter errWriter(errors);
    ConsoleIo lost{writer, errWriter};
    const int status = console::Run(ParseArguments(args), services, lost);
    // The command's own status is put together with the state of the writers only after it has
    // run. A command that found what it looked for would end with kHolds; the lost output
    // overrides that.
    EXPECT_EQ(StatusWithOutput(status, writer, errWriter), kCannotRun) << args.join(' ').toStdString();
    // The whole text is compared: the failure is said once, however many writes the command
    // attempted after it.
    EXPECT_EQ(errors.data(), "dorix: cannot write the output: No space left on device\n")
        << args.join(' ').toStdString();
  }
  // A usage error writes nothing there: it is said as it is.
  FullDevice full;
  ConsoleWriter writer(full);
  ConsoleIo lost{writer, err};
  // The command writes only to standard error here, so the full device is not touched and no
  // second message about lost output is added. The status is that of the usage error itself.
  EXPECT_EQ(StatusWithOutput(console::Run(ParseArguments(Args({"search", "--bogus"})), services, lost), writer, err),
            kCannotRun);
  EXPECT_EQ(err.data(), "dorix search: unknown option '--bogus'\nTry 'dorix search --help'.\n");
  // Written whole: the status is the command's own.
  ConsoleWriter whole(out);
  ConsoleIo io2{whole, err};
  // The counterpart to the cases above: with the same writer on a device that takes everything,
  // the status passes through unchanged.
  EXPECT_EQ(StatusWithOutput(console::Run(ParseArguments(Args({"search"})), services, io2), whole, err), kHolds);
  EXPECT_TRUE(out.data().contains("00 0E 0C 0A FF 50"));
}

// The first failure is the one said; after it nothing more is written, so no later piece of the
// output can appear without the one lost before it.
TEST(ConsoleWriterTest, TheFirstFailureIsKeptAndNothingIsWrittenAfterIt) {
  FullDevice full(5);
  ConsoleWriter writer(full);
  EXPECT_EQ(writer.write("abc"), 3);
  EXPECT_FALSE(writer.Failure());
  // -1 is returned although "de" was taken: a write counts as done only when it is whole. The
  // writer has to try the remaining bytes to learn the reason, as the device reports the first
  // part as a plain short count.
  EXPECT_EQ(writer.write("defgh"), -1);  // two bytes fit, then the disk is full
  ASSERT_TRUE(writer.Failure());
  EXPECT_EQ(*writer.Failure(), "No space left on device");
  // From here on the device would give another reason, so the check that follows can tell a kept
  // first failure from one that was overwritten.
  full.why = QStringLiteral("Broken pipe");
  EXPECT_EQ(writer.write("x"), -1);
  EXPECT_EQ(*writer.Failure(), "No space left on device");
  EXPECT_EQ(full.written, "abcde");
}

#ifndef _WIN32
// A FILE* keeps what is written in its buffer until it is flushed: the failure must show at the
// write, not be lost when the program ends.
TEST(ConsoleWriterTest, AFullDiskBehindABufferedStreamFailsTheWrite) {
  // /dev/full is a Linux device on which each write fails for lack of space, so the failure comes
  // from the system and not from a fake.
  std::FILE* stream = std::fopen("/dev/full", "w");
  ASSERT_NE(stream, nullptr);
  {
    // The file sits in a block of its own so that it is gone before fclose. A QFile opened on a
    // FILE* does not own it: closing it flushes the stream but leaves it open, so the stream has
    // to outlive the QFile and be closed by the test.
    QFile file;
    ASSERT_TRUE(file.open(stream, QIODevice::WriteOnly | QIODevice::Unbuffered));
    ConsoleWriter writer(file);
    // The text is far smaller than the stream's buffer. Without a flush within the write it would
    // be accepted in full, and the error would come up at fclose, when nobody reads it.
    EXPECT_EQ(writer.write("{\"devices\": []}\n"), -1);
    ASSERT_TRUE(writer.Failure());
    EXPECT_EQ(*writer.Failure(), "No space left on device");
  }
  std::fclose(stream);
}
#endif

// --- dorix watch --------------------------------------------------------------------------------------

// The watch on the fake endpoint: which devices answer each broadcast is the test's to say, and
// its waits pass at once.
class ConsoleWatchTest : public ConsoleCommandTest {
 protected:
  ConsoleWatchTest() {
    // Answers each broadcast from `present` as it stands at that moment, so a test changes the
    // network by changing the list. Other datagrams are ignored and not counted. With nobody
    // present nothing is delivered, not even an empty answer.
    endpoint->onSend = [this](const std::string& line) {
      if (line != "broadcast :5051") return;
      ++sends;
      std::vector<DeviceRecord> answering;
      for (const int n : present) answering.push_back(test::Device(static_cast<std::uint8_t>(n), Address(n)));
      if (!answering.empty()) endpoint->Deliver(test::Store(answering));
    };
  }
  static Ipv4Address Address(int n) { return Ipv4Address(10, 0, 0, static_cast<std::uint8_t>(n)); }
  // The searches made: three sends each.
  int Searches() const { return sends / 3; }
  QStringList Lines() const { return QString::fromUtf8(out.data()).split(u'\n', Qt::SkipEmptyParts); }
  // What the search numbered `search` (from 1) finds, set as it starts.
  void PresentAt(int search, std::vector<int> devices) { plan[search] = std::move(devices); }

  std::vector<int> present;
  std::map<int, std::vector<int>> plan;
  int sends = 0;
};

TEST_F(ConsoleWatchTest, EachEventIsALineAsItHappensAndCountEndsItWithStatusZero) {
  present = {0x21, 0x22};
  // Before each search: the waits between them are the interval's.
  waits->onSleep = [&](int) {
    // Called at each sleep, also those within a search. Once the three sends of search 1 are out,
    // Searches() + 1 is 2 and the list for search 2 is put in place; answers are given at the
    // sends, so this does not alter the search just made. A search without an entry keeps the list
    // before it.
    if (const auto at = plan.find(Searches() + 1); at != plan.end()) present = at->second;
  };
  PresentAt(2, {0x21, 0x22, 0x23});
  PresentAt(3, {0x21, 0x23});
  // Device 22 is last seen in search 2 and absent from search 3 on. With two misses allowed it is
  // missed in 3 and 4 and reported gone then; search 5 adds no line. Device 23 appears in search
  // 2, which makes four lines in all.
  EXPECT_EQ(Run(Args({"watch", "--count", "5", "--interval", "2", "--misses", "2"})), kHolds);
  EXPECT_EQ(Searches(), 5);
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 4) << out.data().toStdString();
  EXPECT_TRUE(lines[0].endsWith(" Appeared: 00 0E 0C 0A FF 21 at 10.0.0.33 (DORIX-100)")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].contains("Appeared: 00 0E 0C 0A FF 22"));
  EXPECT_TRUE(lines[2].contains("Appeared: 00 0E 0C 0A FF 23"));
  EXPECT_TRUE(lines[3].contains("Gone: 00 0E 0C 0A FF 22, last seen ")) << lines[3].toStdString();
  // The interval between searches, from the end of one to the start of the next: 4 of 2 s.
  int waited = 0;
  // The pauses between a search's sends are told by their lengths, 150 and 200 ms, and left out.
  // Everything else is taken as interval, so a change to those gaps, or interval steps of the same
  // length, would upset this sum.
  for (const int ms : waits->sleeps) waited += ms == 150 || ms == 200 ? 0 : ms;  // the sends' own gaps aside
  EXPECT_EQ(waited, 4 * 2000);
  EXPECT_EQ(err.data(), QByteArray());
}

TEST_F(ConsoleWatchTest, CtrlCDuringASearchEndsTheWatchOnceItsEventsAreOut) {
  present = {0x21};
  bool interrupted = false;
  io.stopAsked = [&] { return interrupted; };
  waits->onSleep = [&](int ms) {
    // Nothing is changed until the second search has made its three sends. After that sleeps of
    // 100 ms are the steps of the interval, and more than 6 sends mean that the third search has
    // begun.
    if (Searches() < 2) return;
    if (ms == 100) present = {0x21, 0x24};           // between the second search and the third
    if (ms != 100 && sends > 6) interrupted = true;  // within the third search's wait
  };
  // No --count is given, so the stop is the one thing that ends this watch. Device 24 appears only
  // in the third search, the one interrupted: its line shows that this search was finished and
  // used.
  EXPECT_EQ(Run(Args({"watch", "--json"})), kHolds);
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 2) << out.data().toStdString();
  EXPECT_EQ(QJsonDocument::fromJson(lines[1].toUtf8()).object()["mac"].toString(), "00 0E 0C 0A FF 24")
      << "the search under way is taken whole";
  EXPECT_EQ(Searches(), 3);
}

TEST_F(ConsoleWatchTest, ASweepEndedHalfWayIsNotTaken) {
  bool interrupted = false;
  io.stopAsked = [&] { return interrupted; };
  int asked = 0;
  endpoint->onSend = [&](const std::string& line) {
    if (line.rfind("send ", 0) != 0) return;
    // The first sweep asks 255 hosts, then the 254 that did not answer once more.
    if (++asked == 509 + 10) interrupted = true;  // a few hosts into the second sweep
    // Device 5 answers in the first sweep and is silent in the second, as `asked` is past 255
    // then. With one miss allowed, taking the broken sweep would report it gone. This handler
    // replaces the fixture's, so `present` and Searches() play no part in this test.
    if (line == "send 10.0.0.5:5051" && asked < 255) endpoint->Deliver(test::Store({test::Device(5, Address(5))}));
  };
  EXPECT_EQ(Run(Args({"watch", "--sweep", "10.0.0.0", "--misses", "1", "--json"})), kHolds);
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 1) << "a part of a sweep would have made device 5 gone:\n" << out.data().toStdString();
  EXPECT_TRUE(lines[0].contains("\"appeared\""));
}

TEST_F(ConsoleWatchTest, TheMetricsAreWrittenAfterEachSearchAndAFolderThatIsNotThereIsSaidOnce) {
  QTemporaryDir dir;
  const QString metrics = dir.filePath("dorix.prom");
  present = {0x21, 0x22};
  QStringList upAfterEach;
  waits->onSleep = [&](int ms) {
    // The file is read during the interval, after a search has ended and before the next begins.
    // The first text collected is therefore that of search 1, and `present` is cut to one device
    // from search 2 on.
    if (ms != 100) return;  // the interval's steps, between searches
    QFile f(metrics);
    if (f.open(QIODevice::ReadOnly)) upAfterEach << QString::fromUtf8(f.readAll());
    present = {0x21};
  };
  // The path is appended to the list and so becomes the value of the last option, "--metrics".
  EXPECT_EQ(Run(Args({"watch", "--count", "3", "--interval", "1", "--misses", "1", "--metrics"}) << metrics), kHolds);
  ASSERT_FALSE(upAfterEach.isEmpty());
  EXPECT_TRUE(upAfterEach.front().contains("dorix_searches_total 1\n")) << upAfterEach.front().toStdString();
  QFile f(metrics);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const auto read = test::ReadExposition(f.readAll().toStdString());
  // The reader gives either the parsed metrics or a message. The message is streamed only when the
  // check fails, which is when std::get<std::string> is valid.
  ASSERT_TRUE(std::holds_alternative<test::Exposition>(read)) << std::get<std::string>(read);
  const auto& e = std::get<test::Exposition>(read);
  EXPECT_EQ(e.families.at("dorix_searches_total").samples.at(0).value, 3);
  const auto& up = e.families.at("dorix_device_up").samples;
  // Device 22 is gone after one miss but stays in the file with the value 0. Were its line
  // dropped, whoever reads the metrics could not tell a lost device from one that was never there.
  ASSERT_EQ(up.size(), 2u);
  EXPECT_EQ(up[0].labels.at("mac"), "00 0E 0C 0A FF 21");
  EXPECT_EQ(up[0].value, 1);
  EXPECT_EQ(up[1].labels.at("mac"), "00 0E 0C 0A FF 22");
  EXPECT_EQ(up[1].value, 0);

  err.buffer().clear();
  err.seek(0);
  // The folder "none" does not exist, so each of the four searches fails to save. The watch goes
  // on and ends with its normal status, and the message is counted to come once and not four
  // times.
  EXPECT_EQ(Run(Args({"watch", "--count", "4", "--interval", "1", "--metrics"}) << dir.filePath("none/dorix.prom")),
            kHolds);
  EXPECT_EQ(QString::fromUtf8(err.data()).count("The metrics could not be saved to "), 1) << err.data().toStdString();
}

TEST_F(ConsoleWatchTest, TheSitesLastSeenValuesAreSavedAtTheEndNotAfterEachSearch) {
  QTemporaryDir dir;
  const QString path = dir.filePath("depot.json");
  Site site;
  site.name = "depot";
  site.devices.push_back(SiteDevice{test::Device(0x21).mac, "Gate 21", {}, {}, std::nullopt});
  SaveSiteFile(path, site);
  // Reads the file anew at each call. If it cannot be opened the result is empty, which differs
  // from `before` too, so a file that vanished in between would also be noticed.
  const auto bytes = [&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray before = bytes();
  present = {0x21, 0x25};
  int changedMeanwhile = 0;
  // Adds 1 for each step of the interval at which the file differs from its state before the run;
  // the steps within a search are not looked at.
  waits->onSleep = [&](int ms) { changedMeanwhile += ms == 100 && bytes() != before; };
  EXPECT_EQ(Run(Args({"watch", "--count", "3", "--interval", "1", "--json", "--site"}) << path), kHolds);
  EXPECT_EQ(changedMeanwhile, 0) << "saved within the minute";
  const SiteRead read = OpenSiteFile(path);
  ASSERT_TRUE(read.site);
  ASSERT_TRUE(read.site->devices.at(0).lastSeen);
  // The last seen values were empty when the site was saved, so the address can only come from
  // this watch, written as it ended.
  EXPECT_EQ(read.site->devices[0].lastSeen->record.address, Address(0x21));
  EXPECT_EQ(read.site->devices.size(), 1u) << "a device not in the site is not added";
  const QStringList lines = Lines();
  // Two devices answered and neither left, so there are two lines. The one in the site carries its
  // label; the other is reported as well, marked as not in the site, although it is not stored.
  ASSERT_EQ(lines.size(), 2);
  const QJsonObject gate = QJsonDocument::fromJson(lines[0].toUtf8()).object();
  EXPECT_EQ(gate["label"].toString(), "Gate 21");
  EXPECT_TRUE(gate["inSite"].toBool());
  EXPECT_FALSE(QJsonDocument::fromJson(lines[1].toUtf8()).object()["inSite"].toBool());
}

TEST_F(ConsoleWatchTest, ASiteThatCannotBeReadIsRefusedBeforeAnythingIsSent) {
  QTemporaryDir dir;
  const QString path = dir.filePath("broken.json");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The closing brace is missing, so this is no valid JSON at all and not merely a JSON file of
  // another kind.
  f.write("{\"format\": \"not a site\"");
  f.close();
  EXPECT_EQ(Run(Args({"watch", "--site"}) << path), kCannotRun);
  EXPECT_TRUE(err.data().startsWith("The site " + path.toUtf8() + " cannot be opened.")) << err.data().toStdString();
  // The broadcasts are counted by the fixture, so 0 shows that the site was read before the first
  // search and not alongside it.
  EXPECT_EQ(sends, 0);
}

TEST_F(ConsoleWatchTest, OutputThatCannotBeWrittenEndsTheWatch) {
  present = {0x21};
  FullDevice full;
  ConsoleWriter writer(full);
  ConsoleIo lost{writer, err};
  // No --count is given and the waits pass at once, so a watch that did not notice its lost output
  // would not come back from this call.
  EXPECT_EQ(StatusWithOutput(console::Run(ParseArguments(Args({"watch"})), services, lost), writer, err), kCannotRun);
  // The first event is written after search 1 and is lost; the watch ends there and does not go on
  // searching with nobody to tell.
  EXPECT_EQ(Searches(), 1);
}

}  // namespace
}  // namespace dorix::console
