// The Windows build, under Wine, inside the private network lab: its endpoint against the Linux
// emulator, its adapter query, its window, and its installer. Run by ./dev test's Windows stage,
// which names the Windows build in DORIX_WINDOWS_BUILD and sets up Wine (tools/windows/wine-env.sh).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/EmulatorLog.h"
#include "tests/LabDisplay.h"

namespace dorix {
namespace {

using lab::NetLab;
using test::ReadText;
using test::Received;
using test::WaitFor;

std::string WindowsBuild() {
  const char* dir = std::getenv("DORIX_WINDOWS_BUILD");
  return dir ? dir : "";
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
  }
  return lines;
}

// A wineserver of the lab's own: Wine makes its sockets there, and lists the adapters of the
// namespace it was started in.
class WineLabTest : public test::LabTest {
 protected:
  void SetUp() override {
    if (WindowsBuild().empty()) GTEST_SKIP() << "no Windows build named in DORIX_WINDOWS_BUILD";
    test::LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    StartWine();
  }
  void StartWine() {
    Wine({"wineserver", "-k"});  // none from another namespace may serve this test
    server = lab->Spawn(-1, {"wineserver", "-f", "-p"}, lab->Dir() + "/wineserver.out");
    // Wine's own services start once, with nothing of ours held open; its desktop takes the
    // display there is then, if any.
    ASSERT_EQ(Wine({"wine", "cmd", "/c", "exit"}), 0);
  }
  void TearDown() override {
    if (lab) {
      Wine({"wineserver", "-k"});
      lab->Stop(server);
    }
    test::LabTest::TearDown();
  }

  // Runs a command in the computer namespace to its end; its output goes to a file.
  int Wine(const std::vector<std::string>& argv, std::string* output = nullptr,
           std::chrono::seconds limit = std::chrono::seconds(120)) {
    const std::string out = lab->Dir() + "/wine" + std::to_string(++runs) + ".out";
    const pid_t pid = lab->Spawn(-1, argv, out);
    const auto status = test::WaitExit(pid, limit);
    if (output) *output = ReadText(out);
    if (!status) lab->Stop(pid);
    return status.value_or(-2);
  }
  std::string Probe(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"wine", WindowsBuild() + "/tests/endpoint_probe.exe"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    EXPECT_EQ(Wine(argv, &out), 0) << out;
    return out;
  }

  pid_t server = -1;
  int runs = 0;
};

// A socket per address, all open during the one wait: each hears the answers to its own request.
TEST_F(WineLabTest, EndpointSearchesFromEveryAddressAtOnceOnTheKeptPort) {
  const auto a = lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:01,ip=10.77.1.21"});
  const auto b = lab->StartEmulator(1, {"--device", "mac=00:0E:0C:02:00:01,ip=10.77.2.21"});
  const std::string out = Probe({"passes", "10.77.1.1", "10.77.2.1"});
  const auto sent = Lines(out, "sent ");
  ASSERT_EQ(sent.size(), 2u) << out;
  const std::string port = sent[0].substr(sent[0].find(" port ") + 6);
  EXPECT_EQ(sent[0], "10.77.1.1 port " + port);
  EXPECT_EQ(sent[1], "10.77.2.1 port " + port);  // one port for both addresses
  const auto records = Lines(out, "record ");
  EXPECT_EQ(std::set<std::string>(records.begin(), records.end()),
            (std::set<std::string>{"00 0E 0C 01 00 01 10.77.1.21 heard 10.77.1.1",
                                   "00 0E 0C 02 00 01 10.77.2.21 heard 10.77.2.1"}))
      << out;
  // Each request left from its own address, on that port, by broadcast.
  ASSERT_EQ(Received(a.log).size(), 1u);
  ASSERT_EQ(Received(b.log).size(), 1u);
  EXPECT_EQ(Received(a.log)[0].from, "10.77.1.1:" + port);
  EXPECT_EQ(Received(b.log)[0].from, "10.77.2.1:" + port);
  EXPECT_EQ(Received(a.log)[0].to, "255.255.255.255");
}

TEST_F(WineLabTest, EndpointTakesABurstOfTwoThousandRecordsWithNoneLost) {
  lab->StartEmulator(0, {"--count", "2000", "--first", "10.77.1.10", "--mac-prefix", "02:00:01"});
  const std::string out = Probe({"passes", "10.77.1.1"});
  EXPECT_EQ(Lines(out, "records "), std::vector<std::string>{"2000"}) << out.substr(0, 400);
  std::set<std::string> macs;
  for (const std::string& r : Lines(out, "record ")) macs.insert(r.substr(0, 17));
  EXPECT_EQ(macs.size(), 2000u);
}

// Windows hands a socket bound to an address the broadcasts that arrive on its interface. Wine
// binds such a socket to the interface itself, and the answer of a device outside the
// computer's network, sent by broadcast, arrives as on Windows.
TEST_F(WineLabTest, EndpointHearsAnswersSentByBroadcastFromOutsideTheNetwork) {
  lab->AddDeviceAddress(0, "192.168.0.66/24");
  const auto a = lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:66,ip=192.168.0.66,broadcast", "--device",
                                        "mac=00:0E:0C:01:00:21,ip=10.77.1.21"});
  const std::string out = Probe({"passes", "10.77.1.1"});
  EXPECT_NE(ReadText(a.log).find("by broadcast"), std::string::npos);
  EXPECT_EQ(Lines(out, "record "), (std::vector<std::string>{"00 0E 0C 01 00 66 192.168.0.66 heard 10.77.1.1",
                                                             "00 0E 0C 01 00 21 10.77.1.21 heard 10.77.1.1"}));
}

// dorix.exe, the command line, as a script on Windows runs it: the devices of both networks as
// JSON on standard output, a set refused for its usage with status 2 on standard error, and a
// change applied and confirmed.
TEST_F(WineLabTest, ConsoleProgramSearchesSetsAndExitsWithItsStatus) {
  lab->AddDeviceAddress(0, "192.168.0.66/24");
  const auto a =
      lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:66,model=DORIX-100,ip=192.168.0.66,broadcast", "--device",
                             "mac=00:0E:0C:01:00:21,model=DORIX-100,ip=10.77.1.21,gw=10.77.1.1"});
  const auto b = lab->StartEmulator(1, {"--device", "mac=00:0E:0C:02:00:21,model=DORIX-200,ip=10.77.2.21"});
  const std::string exe = WindowsBuild() + "/console/dorix.exe";
  const auto run = [&](const std::vector<std::string>& args, std::string& out, std::string& err) {
    const std::string base = lab->Dir() + "/dorix" + std::to_string(++runs);
    std::vector<std::string> argv{"wine", exe};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = lab->Spawn(-1, argv, base + ".out", base + ".err");
    const auto status = test::WaitExit(pid, std::chrono::seconds(120));
    if (!status) lab->Stop(pid);
    out = ReadText(base + ".out");
    err = ReadText(base + ".err");
    return status.value_or(-2);
  };
  std::string out, err;
  ASSERT_EQ(run({"search", "--json"}, out, err), 0) << out << err;
  std::set<std::string> found;
  for (const char* mac : {"00 0E 0C 01 00 66", "00 0E 0C 01 00 21", "00 0E 0C 02 00 21"}) {
    if (out.find(std::string("\"mac\": \"") + mac + "\"") != std::string::npos) found.insert(mac);
  }
  EXPECT_EQ(found.size(), 3u) << out;
  EXPECT_EQ(Received(a.log).size(), 3u);
  EXPECT_EQ(Received(b.log).size(), 3u);

  const std::size_t before = Received(a.log).size();
  EXPECT_EQ(run({"set", "00:0E:0C:01:00:21", "--software-port", "x"}, out, err), 2);
  EXPECT_NE(err.find("dorix set: --software-port 'x' must be a number from 0 to 65535"), std::string::npos) << err;
  EXPECT_EQ(out, "");
  EXPECT_EQ(Received(a.log).size(), before) << "nothing is sent on a usage error";

  EXPECT_EQ(run({"set", "00-0E-0C-01-00-21", "--terminal-id", "77", "--restart-wait", "0"}, out, err), 0) << out << err;
  EXPECT_NE(out.find("Confirmed"), std::string::npos) << out;
}

TEST_F(WineLabTest, AdapterQueryListsTheLabsInterfacesWithMasksAndGateways) {
  lab->ComputerIpCommand({"route", "add", "default", "via", "10.77.1.254", "dev", "pc0"});
  const std::string out = Probe({"adapters"});
  // Under Wine an adapter's description is its Linux interface name.
  EXPECT_EQ(Lines(out, "adapter "), (std::vector<std::string>{"pc0|10.77.1.1|255.255.255.0|10.77.1.254",
                                                              "pc1|10.77.2.1|255.255.255.0|0.0.0.0"}));
}

// The address probe under Wine. Wine's SendARP is a stub that answers ERROR_NOT_SUPPORTED,
// and its GetBestRoute2 too (the older GetBestRoute works): an address on a link, answered or
// not, is then unchecked, never free; the computer's own, a broadcast address and one behind a
// gateway or without a route are told apart from the adapter list and the routes as on Windows.
TEST_F(WineLabTest, AddressProbeSaysUncheckedWhereWinesSendArpCannotAsk) {
  lab->AddDeviceAddress(0, "10.77.1.30/24");  // a host that answers ARP on the Linux side
  lab->ComputerIpCommand({"route", "add", "10.99.0.0/16", "via", "10.77.2.2"});
  const std::vector<std::string> rows = {
      "10.77.1.30 Unchecked - cannot be asked on pc0: the system sends no ARP request (SendARP: not supported)",
      "10.77.1.99 Unchecked - cannot be asked on pc0: the system sends no ARP request (SendARP: not supported)",
      "10.77.2.1 ThisComputer - is this computer's own address (pc1)",
      "10.77.1.255 Unchecked - is a broadcast address on pc0: no single host answers for it",
      "10.99.0.5 NotOnLink - is behind the gateway 10.77.2.2 (via pc1): no host there can be asked",
  };
  std::vector<std::string> argv = {"wine", WindowsBuild() + "/tests/address_probe.exe", "1500"};
  for (const std::string& r : rows) argv.push_back(r.substr(0, r.find(' ')));
  argv.push_back("172.16.5.5");
  std::string out;
  ASSERT_EQ(Wine(argv, &out), 0) << out;
  auto verdicts = Lines(out, "verdict ");
  ASSERT_EQ(verdicts.size(), rows.size() + 1) << out;
  EXPECT_EQ(verdicts.back().substr(0, verdicts.back().find('(')),
            "172.16.5.5 NotOnLink - has no route from this computer ");
  verdicts.pop_back();
  EXPECT_EQ(verdicts, rows);
}

// The Windows window itself, on an X display in the lab, as a user starts it.
class WineWindowTest : public WineLabTest {
 protected:
  void SetUp() override {
    if (WindowsBuild().empty()) GTEST_SKIP() << "no Windows build named in DORIX_WINDOWS_BUILD";
    test::LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!test::OnPath("xclip")) DORIX_LAB_UNAVAILABLE("xclip is not installed");
    const std::string why = display.Start(*lab);
    if (!why.empty()) DORIX_LAB_UNAVAILABLE(why);
    // Every Wine process of this test, its desktop first, draws on the lab's display.
    onDisplay = std::make_unique<test::EnvFor>("DISPLAY", display.name);
    // The windows platform with FreeType draws every text under Wine (its GDI font engine
    // leaves the edits' texts undrawn).
    platform = std::make_unique<test::EnvFor>("WINEQT_QPA_PLATFORM", "windows:fontengine=freetype");
    StartWine();
    if (HasFatalFailure()) return;
    a = lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:01,model=DORIX-100,ip=10.77.1.21,tid=101", "--device",
                               "mac=00:0E:0C:01:00:02,model=DORIX-200,ip=10.77.1.22,tid=102"});
    b = lab->StartEmulator(1, {"--device", "mac=00:0E:0C:02:00:01,model=DORIX-100,ip=10.77.2.21,tid=201"});
  }

  pid_t StartOnDisplay(const std::string& exe) { return lab->Spawn(-1, {"wine", exe}, lab->Dir() + "/program.out"); }
  std::string WaitForWindow() {
    std::string window;
    WaitFor(
        [&] {
          return display.X({"xdotool", "search", "--onlyvisible", "--name", "^DORIX Search 1"}, &window);
        },
        std::chrono::seconds(60));
    return window.substr(0, window.find('\n'));
  }
  // The rows as the window itself copies them (Ctrl+A, Ctrl+C on the table).
  std::vector<std::string> CopiedRows(const std::string& window) {
    display.X({"xdotool", "mousemove", "--window", window, "300", "32", "click", "1"});
    display.X({"xdotool", "key", "--window", window, "ctrl+a"});
    display.X({"xdotool", "key", "--window", window, "ctrl+c"});
    std::string text;
    WaitFor(
        [&] {
          return display.X({"xclip", "-o", "-selection", "clipboard"}, &text) && !text.empty();
        },
        std::chrono::seconds(10));
    return Lines(text, "");
  }

  void TearDown() override {
    WineLabTest::TearDown();
    platform.reset();
    onDisplay.reset();
  }

  test::LabDisplay display;
  std::unique_ptr<test::EnvFor> onDisplay, platform;
  NetLab::Emulator a, b;
};

TEST_F(WineWindowTest, ProgramStartsListsTheDevicesAndExits) {
  const pid_t program = StartOnDisplay(WindowsBuild() + "/app/dorix-search.exe");
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty()) << ReadText(lab->Dir() + "/program.out");
  // The first search, before the window was shown: its request three times from each address.
  EXPECT_EQ(Received(a.log).size(), 3u);
  EXPECT_EQ(Received(b.log).size(), 3u);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the first paint
  EXPECT_TRUE(display.X({"import", "-window", window, test::BesideThisProgram("windows_window.png")}));

  const auto rows = CopiedRows(window);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0],
            "Terminal ID\tModel Name\tIP Address\tSubnet mask\tGateway\tMAC Address\tSoftware IP\t"
            "Software Port\tWEB Port");
  EXPECT_EQ(rows[1].substr(0, 30), "101\tDORIX-100\t10.77.1.21\t255.2");
  EXPECT_NE(rows[3].find("00 0E 0C 02 00 01"), std::string::npos);

  // Exit, at its place in the window.
  ASSERT_TRUE(display.X({"xdotool", "mousemove", "--window", window, "698", "492", "click", "1"}));
  EXPECT_EQ(test::WaitExit(program, std::chrono::seconds(20)), 0) << ReadText(lab->Dir() + "/program.out");
}

TEST_F(WineWindowTest, InstallerInstallsSilentlyTheProgramStartsAndTheUninstallerRemovesIt) {
  const std::string setup = WindowsBuild() + "/DORIX-Search-" DORIX_VERSION "-setup.exe";
  ASSERT_TRUE(std::ifstream(setup).good()) << "no installer: run the Windows packaging first";
  const std::string prefix = std::getenv("WINEPREFIX");
  const std::string installed = prefix + "/drive_c/Program Files/DORIX Search";
  Wine({"wine", setup, "/S"});
  ASSERT_TRUE(WaitFor([&] { return std::ifstream(installed + "/dorix-search.exe").good(); }, std::chrono::seconds(60)));
  for (const char* file :
       {"Qt6Widgets.dll", "platforms/qwindows.dll", "libstdc++-6.dll", "uninstall.exe", "dorix.exe"}) {
    EXPECT_TRUE(std::ifstream(installed + "/" + file).good()) << file;
  }
  EXPECT_TRUE(std::ifstream(prefix + "/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/DORIX Search/"
                                     "DORIX Search.lnk")
                  .good());

  const pid_t program = StartOnDisplay(installed + "/dorix-search.exe");
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty()) << ReadText(lab->Dir() + "/program.out");
  EXPECT_EQ(CopiedRows(window).size(), 4u);
  display.X({"xdotool", "mousemove", "--window", window, "698", "492", "click", "1"});
  EXPECT_EQ(test::WaitExit(program, std::chrono::seconds(20)), 0);

  // The uninstaller copies itself away and runs from there: wait until the folder is gone.
  Wine({"wine", installed + "/uninstall.exe", "/S"});
  EXPECT_TRUE(
      WaitFor([&] { return !std::ifstream(installed + "/dorix-search.exe").good(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(WaitFor([&] { return !std::ifstream(installed + "/uninstall.exe").good(); }, std::chrono::seconds(60)));
}

}  // namespace
}  // namespace dorix
