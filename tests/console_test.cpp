// The command line read into commands, and what the console prints made safe; the commands on
// the fake endpoint where only the console's side differs from the window's.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "console/Arguments.h"
#include "console/CommandLine.h"
#include "console/Commands.h"
#include "console/ConsoleWriter.h"
#include "console/HostRules.h"
#include "console/Output.h"
#include "console/PlanTime.h"
#include "protocol/Messages.h"
#include "protocol/Wire.h"
#include "tests/Fakes.h"
#include "tests/Records.h"

namespace dorix::console {
namespace {

using namespace dorix::literals;

QStringList Args(std::initializer_list<const char*> args) {
  QStringList list;
  for (const char* a : args) list << QString::fromUtf8(a);
  return list;
}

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

  const auto set = std::get<SetCommand>(
      ParseArguments(Args({"set", "--address", "10.77.1.40", "000E0C0100FF", "--gateway", "0.0.0.0", "--software-ip",
                           "café", "--software-port", "5051", "--restart-wait", "0", "--yes"})));
  EXPECT_EQ(set.mac, MacAddress(0x00, 0x0E, 0x0C, 0x01, 0x00, 0xFF));
  EXPECT_EQ(set.settings.address, "10.77.1.40"_ip);
  EXPECT_FALSE(set.settings.mask);
  EXPECT_FALSE(set.settings.gateway) << "0.0.0.0 keeps the device's own, as in Alter";
  EXPECT_EQ(set.settings.softwareIp, std::string("caf\xE9"));
  EXPECT_EQ(set.settings.softwarePort, 5051);
  EXPECT_FALSE(set.settings.terminalId);
  EXPECT_EQ(set.restartWaitSeconds, 0);
  EXPECT_TRUE(set.yes);

  const auto apply =
      std::get<ApplyCommand>(ParseArguments(Args({"apply", "--dry-run", "plan.csv", "--report", "r.csv"})));
  EXPECT_EQ(apply.planPath, "plan.csv");
  EXPECT_EQ(apply.reportPath, "r.csv");
  EXPECT_TRUE(apply.dryRun);
  EXPECT_EQ(apply.restartWaitSeconds, kDefaultRestartWaitSeconds);

  // "--" ends the options: a file may be named like one.
  const auto check = std::get<CheckCommand>(ParseArguments(Args({"check", "--update", "--", "--site.json"})));
  EXPECT_EQ(check.sitePath, "--site.json");
  EXPECT_TRUE(check.update);
  EXPECT_FALSE(check.json);
}

TEST(ConsoleArguments, RefusesWhatIsNoCommandSayingWhyAndWhereHelpIs) {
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
      {Args({"check", "s.json", "--csv"}), "dorix check: unknown option '--csv'\nTry 'dorix check --help'."},
      {Args({"check", "a.json", "--update", "b.json"}), "unexpected argument 'b.json'"},
      {Args({"help", "frobnicate"}), "unknown command 'frobnicate'"},
      {Args({"help", "search", "set"}), "dorix: help takes one command"},
      {Args({"--version", "extra"}), "dorix: unexpected argument 'extra': --version takes none\nTry 'dorix --help'."},
      {Args({"--version", "--version"}), "dorix: option '--version' is given twice"},
      {Args({"--json", "search"}), "dorix: unknown option '--json'\nTry 'dorix --help'."},
  };
  for (const auto& c : cases) {
    const Command command = ParseArguments(c.args);
    ASSERT_TRUE(std::holds_alternative<UsageError>(command)) << c.args.join(' ').toStdString();
    EXPECT_TRUE(std::get<UsageError>(command).text.contains(QString::fromUtf8(c.says)))
        << c.args.join(' ').toStdString() << ": " << std::get<UsageError>(command).text.toStdString();
  }
  // A long or hostile argument is named shortened.
  const auto error = std::get<UsageError>(ParseArguments(QStringList{"search", "--host", QString(5000, u'x')}));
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
    if (!c.says) {
      EXPECT_TRUE(std::holds_alternative<SearchCommand>(command)) << line;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<UsageError>(command)) << line;
    const QString& text = std::get<UsageError>(command).text;
    EXPECT_TRUE(text.startsWith(QLatin1String("dorix search: "))) << line << ": " << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << line << ": " << text.toStdString();
  }
}

// A host address that one of the computer's networks makes its own or its broadcast address:
// what the search of a host refuses once it knows the networks.
TEST(ConsoleHosts, TheOwnAndBroadcastAddressesOfTheComputersNetworksAreNoHosts) {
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
    const auto why = NotAHostOn(c.host, report);
    if (!c.says) {
      EXPECT_FALSE(why) << c.host.Text() << ": " << why->toStdString();
    } else {
      ASSERT_TRUE(why) << c.host.Text();
      EXPECT_TRUE(why->startsWith(QString::fromUtf8(c.says))) << why->toStdString();
    }
  }
}

// -h and --help anywhere after the command give its help, whatever else the line holds, but not
// after "--"; options come before or after the operand, with their value after a blank or "=".
TEST(ConsoleArguments, HelpAnywhereAndOptionsInEitherPlaceAndForm) {
  const QString setHelp = SetCommandLine().Help();
  for (const QStringList& args :
       {Args({"set", "--address", "10.0.0.1", "00:0E:0C:01:00:01", "-h"}), Args({"set", "--bogus", "--help"}),
        Args({"set", "--address", "--help"}), Args({"help", "set"}), Args({"--help", "set"}), Args({"-h", "set"})}) {
    const Command command = ParseArguments(args);
    ASSERT_TRUE(std::holds_alternative<HelpText>(command)) << args.join(' ').toStdString();
    EXPECT_EQ(std::get<HelpText>(command).text, setHelp) << args.join(' ').toStdString();
  }
  for (const QStringList& args : {Args({"help"}), Args({"--help"}), Args({"-h"}), Args({"help", "--help"})}) {
    EXPECT_EQ(std::get<HelpText>(ParseArguments(args)).text, ProgramHelp()) << args.join(' ').toStdString();
  }
  const auto check = std::get<CheckCommand>(ParseArguments(Args({"check", "--json", "--", "--help"})));
  EXPECT_EQ(check.sitePath, "--help");
  EXPECT_TRUE(check.json);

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
  for (const CommandLine* command : CommandLines()) {
    const QString help = std::get<HelpText>(ParseArguments({command->name, QStringLiteral("--help")})).text;
    EXPECT_TRUE(help.startsWith(QLatin1String("Usage: dorix ") + command->name)) << help.toStdString();
    EXPECT_EQ(std::get<HelpText>(ParseArguments({QStringLiteral("help"), command->name})).text, help);
    EXPECT_TRUE(help.contains(QLatin1String("\nExit status: "))) << help.toStdString();
    for (const QCommandLineOption& option : command->Options()) {
      EXPECT_TRUE(help.contains(QLatin1String("\n  ") + OptionText(option) + QLatin1String("  ")))
          << command->name.toStdString() << " " << OptionText(option).toStdString();
    }
    for (const QString& line : help.split(u'\n')) EXPECT_LE(line.size(), 79) << line.toStdString();
  }
  const QString program = std::get<HelpText>(ParseArguments(Args({"--help"}))).text;
  for (const CommandLine* command : CommandLines()) {
    EXPECT_TRUE(program.contains(QLatin1String("\n  ") + command->name)) << command->name.toStdString();
  }
  for (const QString& line : program.split(u'\n')) EXPECT_LE(line.size(), 79) << line.toStdString();
  EXPECT_EQ(std::get<HelpText>(ParseArguments(Args({"--version"}))).text, "dorix " DORIX_VERSION "\n");
}

// What reaches a terminal: C0 (ESC), DEL, C1 (U+009B is a CSI to some terminals) and the marks
// that reorder a line are shown as U+FFFD; the rest as it is.
TEST(ConsoleOutput, TerminalTextShowsNoControlCharacter) {
  const QString hostile = QString::fromUtf8(
      "a\x1b[2Jb\x7f\xC2\x9B"
      "31mc\xE2\x80\xAEgnp.exe\td\u00e9");
  const QString shown = TerminalText(hostile);
  const QString r(QChar::ReplacementCharacter);
  EXPECT_EQ(shown, "a" + r + "[2Jb" + r + r + "31mc" + r + "gnp.exe" + r + "d\u00e9");
  EXPECT_EQ(TerminalLines(QStringLiteral("one\x1b\ntwo")), "one" + r + "\ntwo");
}

TEST(ConsoleOutput, JsonEscapesWhatATerminalWouldTakeAndReadsBackTheSame) {
  QString every;
  for (char16_t c = 0; c < 0x2100; ++c) {
    if (!QChar::isSurrogate(c)) every += QChar(c);
  }
  const QJsonObject object{{QStringLiteral("text"), every}};
  const QByteArray bytes = JsonBytes(object);
  QJsonParseError error;
  const QJsonDocument read = QJsonDocument::fromJson(bytes, &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  EXPECT_EQ(read.object()[QStringLiteral("text")].toString(), every);
  for (const char* raw :
       {"\x1b", "\x7f", "\xC2\x80", "\xC2\x9B", "\xC2\x9F", "\xE2\x80\xA8", "\xE2\x80\xAE", "\xE2\x81\xA6"}) {
    EXPECT_FALSE(bytes.contains(raw)) << "raw " << QByteArray(raw).toHex().toStdString();
  }
  EXPECT_TRUE(bytes.contains("\xC2\xA0"));  // U+00A0 is no control: written as it is
  EXPECT_TRUE(bytes.contains("\\u009b"));
}

TEST(ConsoleOutput, TablesAlignTheirColumnsAndShowEachCellSafe) {
  const QString text = TextTable({"MAC", "Model"}, {{"00 0E", "x\x1b"}, {"00 0E 0C", "y"}});
  EXPECT_EQ(text, QString("MAC       Model\n00 0E     x") + QChar(QChar::ReplacementCharacter) + "\n00 0E 0C  y\n");
}

// The console's side of the engine: its sweep's progress on a terminal, and Ctrl+C.
class ConsoleCommandTest : public testing::Test {
 protected:
  ConsoleCommandTest() {
    auto fakeEndpoint = std::make_unique<test::FakeEndpoint>();
    auto adapters = std::make_unique<test::FakeAdapterQuery>();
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
  int Run(const QStringList& args) { return console::Run(ParseArguments(args), services, io); }

  ConsoleServices services;
  test::FakeEndpoint* endpoint = nullptr;
  test::FakeWaits* waits = nullptr;
  QBuffer out, err;
  ConsoleIo io{out, err};
};

TEST_F(ConsoleCommandTest, ASweepShowsItsProgressOnATerminalOnly) {
  io.errIsTerminal = true;
  endpoint->onSend = [&](const std::string& line) {
    if (line == "send 10.0.0.50:5051") endpoint->Deliver(test::Store({test::Device(0x50, {10, 0, 0, 50})}));
  };
  EXPECT_EQ(Run(Args({"search", "--sweep", "10.0.0.0", "--json"})), kHolds);
  const QByteArray progress = err.data();
  EXPECT_TRUE(progress.startsWith("\rAsking host 1 of 255\rAsking host 2 of 255")) << progress.left(80).toStdString();
  EXPECT_TRUE(progress.contains("\rAsking host 255 of 255"));
  EXPECT_TRUE(progress.endsWith("\r\x1b[K")) << "the progress line is cleared at the end";
  EXPECT_EQ(QJsonDocument::fromJson(out.data()).object()["devices"].toArray().size(), 1);

  out.buffer().clear();
  err.buffer().clear();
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
      interrupted = true;
    }
  };
  EXPECT_EQ(Run(Args({"search", "--sweep", "10.0.0.0"})), kHolds);
  int asked = 0;
  for (const std::string& line : endpoint->log) asked += line.rfind("send ", 0) == 0;
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(out.data().contains("00 0E 0C 0A FF 03"));
}

TEST_F(ConsoleCommandTest, AFailureToOpenTheEndpointIsSaidOnStandardErrorWithStatusTwo) {
  endpoint->failOpen = true;
  EXPECT_EQ(Run(Args({"search"})), kCannotRun);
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
  file.close();
  bool changed = false;
  endpoint->onSend = [&](const std::string& line) {
    if (endpoint->payloads.back().size() != wire::kSearchRequestSize) changed = true;
    if (line == "broadcast :5051" && !changed) endpoint->Deliver(test::Store({test::Device(0x50, {10, 0, 0, 50})}));
  };
  for (const int restartWait : {0, kDefaultRestartWaitSeconds, 30}) {
    changed = false;
    waits->sleeps.clear();
    EXPECT_EQ(Run({QStringLiteral("apply"), plan, QStringLiteral("--restart-wait"), QString::number(restartWait)}),
              kDoesNotHold);
    EXPECT_TRUE(out.data().contains("in 3 rounds")) << out.data().toStdString();
    int waited = 0;
    for (const int ms : waits->sleeps) waited += ms;
    EXPECT_LE(waited, PlanLongestSeconds(restartWait) * 1000) << restartWait;
    EXPECT_GT(waited, (PlanLongestSeconds(restartWait) - 2) * 1000) << restartWait << ": the help says far too long";
  }
  EXPECT_TRUE(ApplyCommandLine().Help().contains(
      QStringLiteral("%1 s with the default").arg(PlanLongestSeconds(kDefaultRestartWaitSeconds))));
}

// A stand-in for standard output on a full disk: it takes `room` bytes, then refuses.
class FullDevice final : public QIODevice {
 public:
  explicit FullDevice(qint64 room = 0) : room_(room) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
  QByteArray written;
  QString why = QStringLiteral("No space left on device");

 protected:
  qint64 readData(char*, qint64) override { return -1; }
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
    FullDevice full;
    ConsoleWriter writer(full);
    QBuffer errors;
    errors.open(QIODevice::WriteOnly);
    ConsoleWriter errWriter(errors);
    ConsoleIo lost{writer, errWriter};
    const int status = console::Run(ParseArguments(args), services, lost);
    EXPECT_EQ(StatusWithOutput(status, writer, errWriter), kCannotRun) << args.join(' ').toStdString();
    EXPECT_EQ(errors.data(), "dorix: cannot write the output: No space left on device\n")
        << args.join(' ').toStdString();
  }
  // A usage error writes nothing there: it is said as it is.
  FullDevice full;
  ConsoleWriter writer(full);
  ConsoleIo lost{writer, err};
  EXPECT_EQ(StatusWithOutput(console::Run(ParseArguments(Args({"search", "--bogus"})), services, lost), writer, err),
            kCannotRun);
  EXPECT_EQ(err.data(), "dorix search: unknown option '--bogus'\nTry 'dorix search --help'.\n");
  // Written whole: the status is the command's own.
  ConsoleWriter whole(out);
  ConsoleIo io2{whole, err};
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
  EXPECT_EQ(writer.write("defgh"), -1);  // two bytes fit, then the disk is full
  ASSERT_TRUE(writer.Failure());
  EXPECT_EQ(*writer.Failure(), "No space left on device");
  full.why = QStringLiteral("Broken pipe");
  EXPECT_EQ(writer.write("x"), -1);
  EXPECT_EQ(*writer.Failure(), "No space left on device");
  EXPECT_EQ(full.written, "abcde");
}

#ifndef _WIN32
// A FILE* keeps what is written in its buffer until it is flushed: the failure must show at the
// write, not be lost when the program ends.
TEST(ConsoleWriterTest, AFullDiskBehindABufferedStreamFailsTheWrite) {
  std::FILE* stream = std::fopen("/dev/full", "w");
  ASSERT_NE(stream, nullptr);
  {
    QFile file;
    ASSERT_TRUE(file.open(stream, QIODevice::WriteOnly | QIODevice::Unbuffered));
    ConsoleWriter writer(file);
    EXPECT_EQ(writer.write("{\"devices\": []}\n"), -1);
    ASSERT_TRUE(writer.Failure());
    EXPECT_EQ(*writer.Failure(), "No space left on device");
  }
  std::fclose(stream);
}
#endif

}  // namespace
}  // namespace dorix::console
