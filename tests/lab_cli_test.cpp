// The command-line program, run as a script runs it, inside the private network lab against
// emulated devices: what it prints, what it exits with, and what the devices receive.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "journal/History.h"
#include "journal/Journal.h"
#include "protocol/Wire.h"
#include "site/OpenSite.h"
#include "site/SiteFile.h"
#include "tests/Csv.h"
#include "tests/EmulatorLog.h"
#include "tests/LabDevices.h"
#include "tests/LabDisplay.h"

namespace dorix {
namespace {

using lab::NetLab;
using test::ReadText;
using test::Received;

using test::kDeviceA;
using test::kDeviceB;
using test::kDeviceC;
// A factory-fresh device outside the computer's networks: it answers by broadcast.
const char* const kFactory =
    "mac=00:0E:0C:01:00:66,model=DORIX-100,ip=192.168.0.66,mask=255.255.255.0,gw=192.168.0.1,"
    "web=80,sport=5051,sip=0.0.0.0,tid=1,broadcast";

using test::Changes;

class LabCliTest : public test::LabTest {
 protected:
  // What one run left behind. Status -2 stands for a run that gave no exit status, so it can never
  // pass for the 0, 1 or 2 that the tests expect.
  struct Run {
    int status = -2;
    std::string out;
    std::string err;
  };

  // Runs dorix in the computer namespace to its end, its standard output and error apart.
  Run Dorix(const std::vector<std::string>& args, std::chrono::seconds limit = std::chrono::seconds(120)) {
    // The number goes up before it is used, so the first run writes dorix1.out and dorix1.err, and
    // a later run in the same test does not overwrite them.
    const std::string base = lab->Dir() + "/dorix" + std::to_string(++runs_);
    std::vector<std::string> argv{NetLab::ConsolePath()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = lab->Spawn(-1, argv, base + ".out", base + ".err");
    const auto status = test::WaitExit(pid, limit);
    // Without an exit status the process is stopped before its files are read. What it had written
    // by then still reaches the failure message, beside the status -2.
    if (!status) lab->Stop(pid);
    return {status.value_or(-2), ReadText(base + ".out"), ReadText(base + ".err")};
  }

  // The same with standard output as the shell line makes it: `script` runs with dorix as $0
  // and its arguments as "$@".
  Run DorixShell(const std::string& script, const std::vector<std::string>& args) {
    const std::string base = lab->Dir() + "/dorix" + std::to_string(++runs_);
    std::vector<std::string> argv{"sh", "-c", script, NetLab::ConsolePath()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = lab->Spawn(-1, argv, base + ".out", base + ".err");
    const auto status = test::WaitExit(pid, std::chrono::seconds(120));
    if (!status) lab->Stop(pid);
    return {status.value_or(-2), ReadText(base + ".out"), ReadText(base + ".err")};
  }

  // Writes an input file for a run and returns its path, ready to be an argument. A second file of
  // the same name in one test replaces the first.
  std::string File(const std::string& name, const std::string& text) {
    const std::string path = lab->Dir() + "/" + name;
    // Binary mode keeps the line ends exactly as the test spells them. The stream is a temporary,
    // so it is flushed and closed at the end of this statement, before a run can open the file.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Parses a run's whole standard output, so any stray text around the JSON fails the test. After
  // a parse error the returned object is empty: lookups in it then give empty strings and zeros,
  // and the caller's expectations fail without a crash.
  static QJsonObject Json(const std::string& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    return doc.object();
  }

  // Number of the latest run. GoogleTest makes a new fixture object for each test, so the count
  // starts again from 0.
  int runs_ = 0;
};

// Adds four emulated devices: A, C and the factory-fresh one on network 0, and B on network 1.
// They are started anew for each test, so a change made by one test is not seen by the next.
class LabCliDevicesTest : public LabCliTest {
 protected:
  void SetUp() override {
    LabCliTest::SetUp();
    // A skip or fatal failure in the base set-up returns from that function only. Without this
    // check the lines below would go on to use a lab that may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    lab->AddDeviceAddress(0, "192.168.0.66/24");
    a = lab->StartEmulator(0, {"--device", kDeviceA, "--device", kDeviceC, "--device", kFactory});
    b = lab->StartEmulator(1, {"--device", kDeviceB});
  }
  // Kept for their logs, from which the tests count what the devices received: a is on network 0,
  // b on network 1.
  NetLab::Emulator a, b;
};

TEST_F(LabCliDevicesTest, SearchListsEveryDeviceOfBothNetworksAsATableAsCsvAndAsJson) {
  const Run table = Dorix({"search"});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.err, "");
  for (const char* mac : {"00 0E 0C 01 00 01", "00 0E 0C 01 00 03", "00 0E 0C 01 00 66", "00 0E 0C 02 00 01"}) {
    EXPECT_NE(table.out.find(mac), std::string::npos) << mac << "\n" << table.out;
  }
  // The factory device's note, as the table's amber cell says it.
  EXPECT_NE(table.out.find("00 0E 0C 01 00 66: Outside 10.77.1.0/24"), std::string::npos) << table.out;
  // Three requests from each address within the one wait.
  EXPECT_EQ(Received(a.log).size(), 3u);
  EXPECT_EQ(Received(b.log).size(), 3u);

  const Run csv = Dorix({"search", "--csv"});
  EXPECT_EQ(csv.status, 0);
  ASSERT_EQ(csv.out.substr(0, 3), "\xEF\xBB\xBF");  // the Export format: UTF-8 with a byte-order mark
  const auto rows = test::ParseCsv(csv.out.substr(3));
  ASSERT_EQ(rows.size(), 5u) << csv.out;
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Terminal ID", "Model Name", "IP Address", "Subnet mask", "Gateway",
                                               "MAC Address", "Software IP", "Software Port", "WEB Port"}));
  std::set<std::string> addresses;
  for (std::size_t r = 1; r < rows.size(); ++r) addresses.insert(rows[r][2]);
  EXPECT_EQ(addresses, (std::set<std::string>{"10.77.1.21", "10.77.1.23", "192.168.0.66", "10.77.2.21"}));

  const Run json = Dorix({"search", "--json"});
  EXPECT_EQ(json.status, 0);
  const QJsonObject doc = Json(json.out);
  EXPECT_EQ(doc["format"].toString(), "DORIX Search devices");
  EXPECT_EQ(doc["version"].toInt(), 2);
  const QJsonArray devices = doc["devices"].toArray();
  ASSERT_EQ(devices.size(), 4);
  QJsonObject b1;
  for (const auto& d : devices) {
    if (d.toObject()["mac"].toString() == "00 0E 0C 02 00 01") b1 = d.toObject();
  }
  EXPECT_EQ(b1["terminalId"].toInt(), 201);
  EXPECT_EQ(b1["model"].toString(), "DORIX-200");
  EXPECT_EQ(b1["address"].toString(), "10.77.2.21");
  EXPECT_EQ(b1["gateway"].toString(), "10.77.2.1");
  EXPECT_EQ(b1["softwareIp"].toString(), "10.77.2.5");
  EXPECT_EQ(b1["webPort"].toInt(), 8080);
  EXPECT_EQ(b1["answeredOn"].toArray().at(0).toObject()["address"].toString(), "10.77.2.1");
  EXPECT_EQ(b1["notes"].toObject()["answered"].toString(), "Answered on pc1 (10.77.2.1/24)");
}

TEST_F(LabCliDevicesTest, SetChangesOneDeviceChecksItAndKeepsWhatWasNotGiven) {
  const Run run =
      Dorix({"set", "00:0e:0c:01:00:01", "--address", "10.77.1.40", "--terminal-id", "140", "--restart-wait", "0"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Confirmed"), std::string::npos) << run.out;
  // Looked at again: the new address and number, and its own mask, gateway, server and port.
  const QJsonArray devices = Json(Dorix({"search", "--json"}).out)["devices"].toArray();
  bool seen = false;
  for (const auto& d : devices) {
    const QJsonObject o = d.toObject();
    if (o["mac"].toString() != "00 0E 0C 01 00 01") continue;
    seen = true;
    EXPECT_EQ(o["address"].toString(), "10.77.1.40");
    EXPECT_EQ(o["terminalId"].toInt(), 140);
    EXPECT_EQ(o["gateway"].toString(), "10.77.1.1");
    EXPECT_EQ(o["softwareIp"].toString(), "10.77.1.5");
    EXPECT_EQ(o["softwarePort"].toInt(), 5051);
  }
  EXPECT_TRUE(seen);
}

// Each way a command can end, with its status and where it says so. Nothing is sent for a usage
// error or a file that cannot be read.
TEST_F(LabCliDevicesTest, ExitStatusesAndNothingSentBeforeTheCommandCanRun) {
  const std::string badPlan = File("bad-plan.csv", "MAC Address,IP Address\n00 0E 0C,10.77.1.50\n");
  const std::string notASite = File("not-a-site.json", "{\"format\": \"something else\"}");
  // A named pipe no one writes to: a reader that opened it would wait for ever.
  const std::string fifo = lab->Dir() + "/fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A good plan with columns a report has not: a report written over it would lose them. It is
  // named again by another path, a symbolic link and a hard link.
  const std::string planText =
      "MAC Address,Label,Software IP,Software Port,Terminal ID\n00:0E:0C:01:00:01,Gate 1,"
      "10.77.1.5,5051,141\n";
  const std::string plan = File("kept-plan.csv", planText);
  ASSERT_EQ(::mkdir((lab->Dir() + "/sub").c_str(), 0700), 0);
  const std::string planByLink = lab->Dir() + "/plan-link.csv";
  const std::string planByHardLink = lab->Dir() + "/plan-hard-link.csv";
  ASSERT_EQ(::symlink(plan.c_str(), planByLink.c_str()), 0);
  ASSERT_EQ(::link(plan.c_str(), planByHardLink.c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    enum { kNothing, kSearch, kUnseen } sends;  // kUnseen: to a host that is not there
    const char* says;                           // on standard output (status 0 or 1) or standard error (2)
  };
  const Case cases[] = {
      {{"search", "--wait", "50"}, 2, Case::kNothing, "--wait '50' is not a number of milliseconds"},
      {{"search", "--host", "10.77.1.0"}, 2, Case::kNothing, "use --sweep"},
      {{"search", "--bogus"}, 2, Case::kNothing, "unknown option '--bogus'"},
      {{"set", "00 0E 0C 01 00 01"}, 2, Case::kNothing, "nothing to change"},
      {{"set", "not-a-mac", "--address", "10.77.1.50"}, 2, Case::kNothing, "is not a MAC address"},
      {{"set", "00:0E:0C:01:00:01", "--software-port", "70000"}, 2, Case::kNothing, "from 0 to 65535"},
      {{"apply", lab->Dir() + "/no-such-plan.csv"}, 2, Case::kNothing, "cannot be read"},
      {{"apply", badPlan}, 2, Case::kNothing, "Line 2"},
      {{"apply", badPlan, "--dry-run", "--report", "/no/such/folder/r.csv"}, 2, Case::kNothing, "Line 2"},
      {{"check", notASite}, 2, Case::kNothing, "It is not a DORIX Search site file."},
      {{"check", notASite, "--update"}, 2, Case::kNothing, "cannot be opened"},
      {{"check", fifo}, 2, Case::kNothing, "fifo.json is a named pipe (FIFO), not a regular file"},
      {{"check", fifo, "--update"}, 2, Case::kNothing, "fifo.json is a named pipe (FIFO), not a regular file"},
      {{"apply", fifo, "--dry-run"}, 2, Case::kNothing, "fifo.json is a named pipe (FIFO), not a regular file"},
      {{"watch", "--site", fifo, "--count", "1"}, 2, Case::kNothing, "fifo.json is a named pipe (FIFO)"},
      {{"apply", plan, "--report", plan}, 2, Case::kNothing, "that is the plan"},
      {{"apply", plan, "--report", lab->Dir() + "/sub/../kept-plan.csv"}, 2, Case::kNothing, "that is the plan"},
      {{"apply", plan, "--report", planByLink}, 2, Case::kNothing, "that is the plan"},
      {{"apply", planByLink, "--report", planByHardLink, "--dry-run"}, 2, Case::kNothing, "that is the plan"},
      {{"frobnicate"}, 2, Case::kNothing, "unknown command"},
      {{}, 2, Case::kNothing, "Usage: dorix COMMAND"},
      {{"search", "--help"}, 0, Case::kNothing, "Usage: dorix search"},
      {{"search", "--host", "10.77.1.99"}, 1, Case::kUnseen, "No device answered."},
      {{"set", "00:0E:0C:0F:0F:0F", "--terminal-id", "5"}, 1, Case::kSearch, "No device with this MAC answered"},
      {{"set", "00:0E:0C:01:00:01", "--address", "10.77.1.23"}, 1, Case::kSearch, "10.77.1.23 is already"},
      {{"set", "00:0E:0C:01:00:03", "--terminal-id", "5", "--restart-wait", "0"},
       1,
       Case::kSearch,
       "Different: Terminal ID 103"},
      {{"search"}, 0, Case::kSearch, "00 0E 0C 02 00 01"},
      {{"search", "--host", "255.255.255.255"}, 2, Case::kNothing, "255.255.255.255 is the broadcast address"},
      {{"search", "--host", "224.0.0.1"}, 2, Case::kNothing, "224.0.0.1 is a multicast address, not a host"},
      {{"search", "--sweep", "255.255.255.0"}, 2, Case::kNothing, "would ask 255.255.255.255, the broadcast address"},
      {{"search", "--sweep", "224.0.0.0"}, 2, Case::kNothing, "would ask 224.0.0.1, a multicast address"},
      {{"search", "--sweep", "127.0.0.0"}, 2, Case::kNothing, "would ask 127.0.0.1, a loopback address"},
      {{"--version", "extra"}, 2, Case::kNothing, "--version takes none"},
      // A host address elsewhere, but the broadcast address of the computer's own network here.
      {{"search", "--host", "10.77.1.255"}, 2, Case::kNothing, "10.77.1.255 is the broadcast address of 10.77.1.0/24"},
  };
  for (const Case& c : cases) {
    const std::size_t before = Received(a.log).size() + Received(b.log).size();
    const std::size_t changesBefore = Changes(a.log);
    const Run run = Dorix(c.args);
    std::string line;
    for (const auto& s : c.args) line += s + " ";
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.out << run.err;
    const std::string& said = c.status == 2 ? run.err : run.out;
    EXPECT_NE(said.find(c.says), std::string::npos) << line << "\n" << said;
    if (c.status == 2) {
      EXPECT_EQ(run.out, "") << line;
    }
    const std::size_t after = Received(a.log).size() + Received(b.log).size();
    if (c.sends == Case::kSearch) {
      EXPECT_GT(after, before) << line;
    } else if (c.sends == Case::kNothing) {
      EXPECT_EQ(after, before) << line << ": sent something";
    }
    // Only the refuser was sent a change, and only when asked to be.
    if (c.args.size() > 1 && c.args[1] != "00:0E:0C:01:00:03") {
      EXPECT_EQ(Changes(a.log), changesBefore) << line;
    }
  }
  EXPECT_EQ(ReadText(plan), planText);
}

// Output that is lost is no success: standard output on a full disk, closed, or a pipe whose
// reader has gone (SIGPIPE ignored, as a script's trap or a service manager may have it), for the
// help, the version and each command: status 2, and standard error says why.
TEST_F(LabCliDevicesTest, OutputThatIsLostEndsWithStatusTwoAndSaysWhy) {
  const std::string plan = File("plan.csv", "MAC Address,Terminal ID\n00:0E:0C:01:00:01,141\n");
  Site site;
  site.name = "Depot";
  site.devices = {SiteDevice{*MacAddress::Read("00:0E:0C:01:00:01"), "Gate 1", "", {}, std::nullopt}};
  const std::string sitePath = lab->Dir() + "/lost.json";
  SaveSiteFile(QString::fromStdString(sitePath), site);
  const std::vector<std::vector<std::string>> commands = {
      {"--help"},
      {"--version"},
      {"search", "--help"},
      {"search"},
      {"search", "--json"},
      {"search", "--csv"},
      {"set", "00:0E:0C:0F:0F:0F", "--terminal-id", "5"},  // no such device: said on standard output
      {"apply", plan, "--dry-run"},
      {"check", sitePath},
  };
  enum Way { kFullDisk, kClosed, kBrokenPipe };
  const struct {
    Way way;
    const char* why;
  } ways[] = {{kFullDisk, "No space left on device"}, {kClosed, "Bad file descriptor"}, {kBrokenPipe, "Broken pipe"}};
  for (const auto& w : ways) {
    for (const auto& args : commands) {
      std::string line;
      for (const auto& arg : args) line += arg + " ";
      int pipeEnds[2] = {-1, -1};
      std::string redirect = w.way == kFullDisk ? ">/dev/full" : ">&-";
      if (w.way == kBrokenPipe) {
        ASSERT_EQ(::pipe(pipeEnds), 0);
        ::close(pipeEnds[0]);  // the reader is gone before anything is written
        redirect = ">&" + std::to_string(pipeEnds[1]);
      }
      const std::size_t changes = Changes(a.log);
      const Run run = DorixShell("trap '' PIPE; exec \"$0\" \"$@\" " + redirect, args);
      if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
      EXPECT_EQ(run.status, 2) << w.why << ": " << line << "\n" << run.err;
      EXPECT_NE(run.err.find(std::string("dorix: cannot write the output: ") + w.why + "\n"), std::string::npos)
          << w.why << ": " << line << "\n"
          << run.err;
      EXPECT_EQ(Changes(a.log), changes) << line;
    }
  }
  // A usage error says its own reason, and nothing else.
  const Run usage = DorixShell("exec \"$0\" \"$@\" >/dev/full", {"search", "--bogus"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err, "dorix search: unknown option '--bogus'\nTry 'dorix search --help'.\n");
}

TEST_F(LabCliDevicesTest, ApplyDryRunSendsNoChangeAndSaysWhatWouldBeSent) {
  const std::string plan = File("plan.csv",
                                "MAC Address;Label;IP Address;Gateway;Terminal ID\r\n"
                                "00-0E-0C-01-00-01;Gate 1;10.77.1.41;;141\r\n"
                                "00-0E-0C-01-00-66;Gate 2;10.77.1.42;10.77.1.1;\r\n");
  const Run run = Dorix({"apply", plan, "--dry-run"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Nothing was sent (--dry-run)."), std::string::npos);
  EXPECT_NE(run.out.find("Gate 2"), std::string::npos);
  EXPECT_NE(run.out.find("10.77.1.42"), std::string::npos);
  EXPECT_EQ(run.out.find("Not planned"), std::string::npos) << run.out;
  EXPECT_EQ(Changes(a.log), 0u);
  EXPECT_EQ(Changes(b.log), 0u);
  EXPECT_EQ(Received(a.log).size(), 3u);  // the search only

  // With --report, the dry run's table is saved as the report: what each device would be sent.
  const std::string report = lab->Dir() + "/dry-run-report.csv";
  const Run reported = Dorix({"apply", plan, "--dry-run", "--report", report});
  EXPECT_EQ(reported.status, 0) << reported.out << reported.err;
  const std::string saved = ReadText(report);
  ASSERT_GE(saved.size(), 3u);
  const auto rows = test::ParseCsv(saved.substr(3));
  ASSERT_EQ(rows.size(), 3u) << saved;
  EXPECT_EQ(rows[0][7], "Result");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r][7], "Would be sent (--dry-run)") << saved;
  }
  EXPECT_EQ(rows[1][3], "10.77.1.41");
  EXPECT_EQ(rows[2][3], "10.77.1.42");
  EXPECT_EQ(Changes(a.log), 0u);
}

TEST_F(LabCliDevicesTest, ApplyChangesThePlannedDevicesByMacChecksEachAndWritesItsReport) {
  // One row for each way a planned device can end: the first takes its change, the second refuses
  // it and the third is not on the network.
  const std::string plan = File("plan.csv",
                                "MAC Address,Label,IP Address,Subnet mask,Gateway,Terminal ID\n"
                                "00 0E 0C 01 00 66,New one,10.77.1.42,255.255.255.0,10.77.1.1,142\n"
                                "00 0E 0C 01 00 03,Refuser,10.77.1.43,,,143\n"
                                "00 0E 0C 09 09 09,Not here,10.77.1.44,,,144\n");
  const std::string report = lab->Dir() + "/report.csv";
  const Run run = Dorix({"apply", plan, "--report", report, "--restart-wait", "0"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  // The device that did not answer is in neither number; it has a line of its own, expected below.
  // One confirmed device is not enough for status 0.
  EXPECT_NE(run.out.find("1 confirmed, 1 not applied, in 3 rounds"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("00 0E 0C 09 09 09 (Not here): No answer to the search: not sent."), std::string::npos)
      << run.out;

  const std::string text = ReadText(report);
  ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  const auto rows = test::ParseCsv(text.substr(3));
  // The heading and one row for each of the three planned devices, including the one that was
  // never sent anything.
  ASSERT_EQ(rows.size(), 4u) << text;
  EXPECT_EQ(rows[0][0], "MAC Address");
  EXPECT_EQ(rows[0][7], "Result");
  std::map<std::string, std::string> results;
  // Keyed by MAC, so the order of the report's rows does not matter. A MAC missing from the report
  // yields an empty string below and fails.
  for (std::size_t r = 1; r < rows.size(); ++r) results[rows[r][0]] = rows[r][7];
  EXPECT_EQ(results["00 0E 0C 01 00 66"], "Confirmed");
  EXPECT_EQ(results["00 0E 0C 01 00 03"], "Not applied");
  EXPECT_EQ(results["00 0E 0C 09 09 09"], "No answer to the search: not sent");
}

// `dorix set` and `dorix apply` record each change in the journal of the user's data folder (a
// folder of the test's own here) as the window does, with its verdict; with the journal on a
// full disk they send nothing, exit with 2 and say why.
TEST_F(LabCliDevicesTest, SetAndApplyRecordEachChangeAndSendNothingTheyCannotRecord) {
  const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
  const std::string dataHome = lab->Dir() + "/data";
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome));
  struct Restore {
    QByteArray value;
    ~Restore() { qputenv("XDG_DATA_HOME", value); }
  } restore{oldDataHome};
  const QString folder = QString::fromStdString(dataHome) + "/DORIX Search";

  const Run set = Dorix({"set", "00:0e:0c:01:00:01", "--address", "10.77.1.40", "--restart-wait", "0"});
  EXPECT_EQ(set.status, 0) << set.out << set.err;
  const std::string plan = File("plan.csv",
                                "MAC Address,IP Address,Subnet mask,Gateway\n"
                                "00 0E 0C 01 00 66,10.77.1.42,255.255.255.0,10.77.1.1\n"
                                "00 0E 0C 01 00 03,10.77.1.43,,\n");
  const Run apply = Dorix({"apply", plan, "--restart-wait", "0"});
  EXPECT_EQ(apply.status, 1) << apply.out << apply.err;

  const History h = ReadHistory(folder);
  EXPECT_TRUE(h.notes.empty());
  ASSERT_EQ(h.entries.size(), 3u);
  std::map<QString, QStringList> cells;
  for (const JournalEntry& e : h.entries) cells[QString::fromLatin1(e.Mac().Text())] = HistoryCells(e);
  EXPECT_EQ(cells["00 0E 0C 01 00 01"][history::kSentBy], "dorix set");
  EXPECT_EQ(cells["00 0E 0C 01 00 01"][history::kVerdict], "Confirmed");
  EXPECT_EQ(cells["00 0E 0C 01 00 66"][history::kSentBy], "dorix apply");
  EXPECT_EQ(cells["00 0E 0C 01 00 66"][history::kVerdict], "Confirmed");
  EXPECT_EQ(cells["00 0E 0C 01 00 03"][history::kVerdict], "Not applied: address still 10.77.1.23");
  // The plan's two are one run; the set is a run of its own.
  EXPECT_EQ(cells["00 0E 0C 01 00 66"][history::kRun], cells["00 0E 0C 01 00 03"][history::kRun]);
  EXPECT_NE(cells["00 0E 0C 01 00 01"][history::kRun], cells["00 0E 0C 01 00 03"][history::kRun]);
  EXPECT_EQ(h.entries.back().change.before->address, Ipv4Address(10, 77, 1, 21));
  // The program's version, as it says it ("dorix 1.5.0").
  EXPECT_EQ("dorix " + h.entries.back().recorder.version.toStdString() + "\n", Dorix({"--version"}).out);

  // Run with no account named in the environment (a service, env -i): the journal names the
  // account the system runs it as.
  const Run unnamed = DorixShell("env -u USER -u USERNAME -u LOGNAME -u HOME \"$0\" \"$@\"",
                                 {"set", "00:0e:0c:01:00:01", "--terminal-id", "7", "--restart-wait", "0"});
  EXPECT_EQ(unnamed.status, 0) << unnamed.out << unnamed.err;
  const History after = ReadHistory(folder);
  ASSERT_EQ(after.entries.size(), 4u);
  const passwd* account = ::getpwuid(::geteuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(after.entries.back().recorder.user, QString::fromLocal8Bit(account->pw_name));

  // A full disk: the journal's file takes no byte.
  ASSERT_TRUE(QFile::remove(folder + "/journal.jsonl"));
  ASSERT_TRUE(QFile::link("/dev/full", folder + "/journal.jsonl"));
  const std::size_t changes = test::Changes(a.log);
  const Run full = Dorix({"set", "00:0e:0c:01:00:01", "--address", "10.77.1.41", "--restart-wait", "0"});
  EXPECT_EQ(full.status, 2) << full.out << full.err;
  EXPECT_NE(full.err.find("The change to 00 0E 0C 01 00 01 was not sent: the journal " + folder.toStdString() +
                          "/journal.jsonl cannot be written (No space left on device)."),
            std::string::npos)
      << full.err;
  EXPECT_EQ(test::Changes(a.log), changes);
}

// The table a search exports, applied as a plan, is what every device already has: nothing is
// sent, the device that refuses every change is not called confirmed, and the run holds.
TEST_F(LabCliDevicesTest, ASearchsOwnCsvAppliedSendsNothingAndEveryDeviceIsAlreadyAsPlanned) {
  const Run csv = Dorix({"search", "--csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::string plan = File("as-found.csv", csv.out);
  const std::size_t changesBefore = Changes(a.log) + Changes(b.log);
  const Run run = Dorix({"apply", plan, "--restart-wait", "0"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(Changes(a.log) + Changes(b.log), changesBefore) << "a device was sent its own settings again";
  EXPECT_NE(run.out.find("Every device is already as planned: nothing was sent."), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Confirmed"), std::string::npos) << run.out;
  std::size_t already = 0;
  for (std::size_t at = run.out.find("Already as planned"); at != std::string::npos;
       at = run.out.find("Already as planned", at + 1)) {
    ++already;
  }
  EXPECT_EQ(already, 4u) << run.out;  // the two of the first network, the factory one and the second network's
}

// A host that never talked to the computer (an address of the device namespace that is never a
// source, with nothing behind it) answers when its address is resolved: set refuses to give that address unless told
// --yes, and a plan leaves the row unplanned, its dry run too.
TEST_F(LabCliDevicesTest, AnAddressAnotherHostAnswersForIsGivenToNobodyUnlessAScriptSaysYes) {
  // Four strangers, each asked first by one run: once resolved, a host is in the computer's
  // neighbour table, and the next run names it from there.
  for (const char* address : {"10.77.1.77/24", "10.77.1.78/24", "10.77.1.79/24", "10.77.1.80/24"}) {
    lab->AddDeviceAddress(0, address);
  }
  const std::size_t changesBefore = Changes(a.log);
  const Run refused =
      Dorix({"set", "00:0E:0C:01:00:66", "--address", "10.77.1.77", "--gateway", "10.77.1.1", "--restart-wait", "0"});
  EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
  EXPECT_NE(refused.out.find("10.77.1.77 is answered by another host, "), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("give --yes"), std::string::npos) << refused.out;

  for (const auto& [address, dryRun] : {std::pair{"10.77.1.78", false}, {"10.77.1.79", true}}) {
    const std::string plan =
        File(std::string("stranger-") + address + ".csv",
             std::string("MAC Address,IP Address,Gateway\n00 0E 0C 01 00 66,") + address + ",10.77.1.1\n");
    std::vector<std::string> args{"apply", plan, "--restart-wait", "0"};
    if (dryRun) args.push_back("--dry-run");
    const Run run = Dorix(args);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(std::string("Not planned: ") + address + " is answered by another host, "),
              std::string::npos)
        << run.out;
  }
  EXPECT_EQ(Changes(a.log), changesBefore);

  const Run yes = Dorix({"set", "00:0E:0C:01:00:66", "--address", "10.77.1.80", "--gateway", "10.77.1.1",
                         "--restart-wait", "0", "--yes"});
  EXPECT_GT(Changes(a.log), changesBefore) << yes.out << yes.err;  // sent, as the script said
}

// Two MACs planned onto one address: the plan is refused before anything is sent, naming the
// line, the dry run too.
TEST_F(LabCliDevicesTest, APlanPuttingTwoDevicesOnOneAddressIsRefusedBeforeAnythingIsSent) {
  const std::string plan = File("twins.csv",
                                "MAC Address,IP Address\n"
                                "00 0E 0C 01 00 01,10.77.1.61\n"
                                "00 0E 0C 01 00 66,10.77.1.61\n");
  const std::size_t changesBefore = Changes(a.log) + Changes(b.log);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"apply", plan}, std::vector<std::string>{"apply", plan, "--dry-run"}}) {
    const Run run = Dorix(args);
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("Line 3: 10.77.1.61 is planned for 00 0E 0C 01 00 01 too (line 2)."), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("Would be sent"), std::string::npos) << run.out;
  }
  EXPECT_EQ(Changes(a.log) + Changes(b.log), changesBefore);
}

// One MAC that answers from two addresses (two devices sold with one MAC): the run sends nothing
// without --yes, and its dry run says so rather than "Would be sent", with the status of a plan
// that cannot be sent.
TEST_F(LabCliTest, TheDryRunOfAPlanForAMacThatAnswersFromTwoAddressesSaysItNeedsYes) {
  lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:31,model=DORIX-100,ip=10.77.1.31", "--device",
                         "mac=00:0E:0C:01:00:31,model=DORIX-100,ip=10.77.1.32"});
  const std::string plan = File("twin.csv", "MAC Address,IP Address\n00 0E 0C 01 00 31,10.77.1.40\n");
  const Run dry = Dorix({"apply", plan, "--dry-run"});
  EXPECT_EQ(dry.status, 1) << dry.out << dry.err;
  EXPECT_NE(dry.out.find("Without --yes, nothing would be sent."), std::string::npos) << dry.out;
  const Run run = Dorix({"apply", plan, "--restart-wait", "0"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("give --yes"), std::string::npos) << run.out;
  const Run yes = Dorix({"apply", plan, "--dry-run", "--yes"});
  EXPECT_EQ(yes.status, 0) << yes.out << yes.err;
  EXPECT_EQ(yes.out.find("Without --yes"), std::string::npos) << yes.out;
}

// What any host on the network may send: a model name with terminal controls (ESC and the C1
// CSI that some terminals take for one), a formula, a quote and a comma.
TEST_F(LabCliTest, WhatADeviceSendsIsNeverAControlSequenceOnATerminalAndParsesBackFromJsonAndCsv) {
  const std::string model =
      "\x1b[2J\x9b"
      "31m\"x;y\tz";  // no comma: the emulator's option takes none
  const std::string sip = "=HYPERLINK(\"a\")";
  lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:07,model=" + model + ",ip=10.77.1.27,sip=" + sip});

  const Run table = Dorix({"search"});
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(table.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(table.out.find("\xC2\x9B"), std::string::npos);  // U+009B in UTF-8
  EXPECT_NE(table.out.find("\xEF\xBF\xBD[2J\xEF\xBF\xBD"
                           "31m\"x;y\xEF\xBF\xBDz"),
            std::string::npos)
      << table.out;

  const Run json = Dorix({"search", "--json"});
  EXPECT_EQ(json.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(json.out.find("\xC2\x9B"), std::string::npos);
  const QJsonObject device = Json(json.out)["devices"].toArray().at(0).toObject();
  EXPECT_EQ(device["model"].toString(), QString::fromLatin1(model.data(), static_cast<qsizetype>(model.size())));
  EXPECT_EQ(device["softwareIp"].toString().toStdString(), sip);

  const Run csv = Dorix({"search", "--csv"});
  const auto rows = test::ParseCsv(csv.out.substr(3));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1],
            "\xEF\xBF\xBD[2J\xEF\xBF\xBD"
            "31m\"x;y\tz");          // controls made U+FFFD, as Export does, and the TAB kept as cli.md says
  EXPECT_EQ(rows[1][6], "'" + sip);  // never a formula
}

TEST_F(LabCliTest, SearchOfOneHostAndSweepOfANetworkAskOnlyThere) {
  // Lets network 0 take in requests to addresses that no device has. The sweep's 254 destinations
  // could not be counted in the log of a otherwise.
  lab->AcceptWholeSubnet(0);
  const auto a = lab->StartEmulator(0, {"--device", kDeviceA});
  const auto b = lab->StartEmulator(1, {"--device", kDeviceB});

  const Run host = Dorix({"search", "--host", "10.77.1.21"});
  EXPECT_EQ(host.status, 0) << host.err;
  EXPECT_NE(host.out.find("00 0E 0C 01 00 01"), std::string::npos);
  EXPECT_TRUE(Received(b.log).empty()) << "the route to 10.77.1.21 is pc0's";

  const Run sweep = Dorix({"search", "--sweep", "10.77.1.0", "--json"});
  EXPECT_EQ(sweep.status, 0) << sweep.err;
  EXPECT_EQ(sweep.err, "") << "no progress where standard error is no terminal";
  EXPECT_EQ(Json(sweep.out)["devices"].toArray().size(), 1);
  std::set<std::string> asked;
  // Destinations go into a set, so .21, asked by both runs, counts once: .2 to .255 are 255 - 2 +
  // 1 = 254 addresses.
  for (const test::Rx& rx : Received(a.log)) asked.insert(rx.to);
  // Hosts .2 to .255 (the host search's .21 among them); .1 is the computer's own.
  EXPECT_EQ(asked.size(), 254u);
  EXPECT_TRUE(Received(b.log).empty());
}

TEST_F(LabCliTest, ApplyOnALossyLinkConfirmsEveryDeviceInItsRounds) {
  // All twenty devices start with this same address, so only the MAC tells them apart until the
  // plan has given each its own.
  lab->AddDeviceAddress(0, "192.168.0.66/24");
  std::vector<std::string> options{"--loss", "10", "--seed", "11"};
  std::string plan = "MAC Address,IP Address,Terminal ID\n";
  for (int i = 1; i <= 20; ++i) {
    char mac[32];
    std::snprintf(mac, sizeof mac, "00:0E:0C:0D:00:%02X", i);
    options.insert(options.end(), {"--device", std::string("mac=") + mac + ",ip=192.168.0.66,gw=0.0.0.0,broadcast"});
    plan += std::string(mac) + ",10.77.1." + std::to_string(100 + i) + "," + std::to_string(i) + "\n";
  }
  lab->StartEmulator(0, options);
  const Run run = Dorix({"apply", File("lossy.csv", plan), "--restart-wait", "1"});
  // At 10 % loss each way the search may miss a device; every device it listed is confirmed.
  EXPECT_NE(run.out.find("confirmed"), std::string::npos) << run.out << run.err;
  const std::size_t notFound = [&] {
    std::size_t n = 0;
    // Counts the occurrences. The ++at steps past the start of the last match; without it find
    // would return the same place for ever.
    for (std::size_t at = 0; (at = run.out.find("No answer to the search", at)) != std::string::npos; ++at) ++n;
    return n;
  }();
  EXPECT_LE(notFound, 1u) << run.out;
  // The two results must agree: with one device missed by the search, 19 are confirmed and the
  // status is 1; with none missed, 20 and 0.
  EXPECT_NE(run.out.find(std::to_string(20 - notFound) + " confirmed"), std::string::npos) << run.out;
  EXPECT_EQ(run.status, notFound == 0 ? 0 : 1);
}

TEST_F(LabCliTest, CheckComparesWithTheSiteAndUpdateRecordsWhereEachWasSeen) {
  lab->StartEmulator(0, {"--device", kDeviceA, "--device", kDeviceC});
  Site site;
  site.name = "Depot";
  SiteDevice a{*MacAddress::Read("00:0E:0C:01:00:01"), "Gate 1", "", {}, std::nullopt};
  a.planned.address = Ipv4Address::Read("10.77.1.21");
  a.planned.terminalId = 101;
  SiteDevice c{*MacAddress::Read("00:0E:0C:01:00:03"), "Gate 3", "", {}, std::nullopt};
  c.planned.gateway = Ipv4Address::Read("10.77.1.254");
  LastSeen seen;
  seen.time = QDateTime::fromString("2026-12-01T14:03:00+01:00", Qt::ISODate);
  seen.record.mac = c.mac;
  seen.record.address = *Ipv4Address::Read("10.77.1.13");
  seen.interfaceName = "pc0 (10.77.1.1/24)";
  c.lastSeen = seen;
  SiteDevice gone{*MacAddress::Read("00:0E:0C:01:00:09"), "Gate 9", "", {}, std::nullopt};
  site.devices = {a, c, gone};
  const std::string path = lab->Dir() + "/depot.json";
  SaveSiteFile(QString::fromStdString(path), site);

  const Run json = Dorix({"check", path, "--json"});
  EXPECT_EQ(json.status, 1) << json.err;
  const QJsonObject doc = Json(json.out);
  EXPECT_EQ(doc["format"].toString(), "DORIX Search site check");
  EXPECT_EQ(doc["site"].toString(), "Depot");
  std::map<QString, QJsonObject> byMac;
  for (const auto& d : doc["devices"].toArray()) byMac[d.toObject()["mac"].toString()] = d.toObject();
  EXPECT_EQ(byMac["00 0E 0C 01 00 01"]["state"].toString(), "asPlanned");
  EXPECT_EQ(byMac["00 0E 0C 01 00 03"]["state"].toString(), "differs");
  EXPECT_EQ(byMac["00 0E 0C 01 00 03"]["differences"].toArray().at(0).toString(),
            "gateway 10.77.1.1 (planned 10.77.1.254)");
  EXPECT_EQ(byMac["00 0E 0C 01 00 03"]["movedFrom"].toString(), "10.77.1.13");
  EXPECT_EQ(byMac["00 0E 0C 01 00 09"]["state"].toString(), "missing");
  EXPECT_EQ(doc["summary"].toObject()["moved"].toInt(), 1);
  // Without --update the file is as it was.
  EXPECT_EQ(OpenSiteFile(QString::fromStdString(path)).site, site);

  const Run table = Dorix({"check", path, "--update"});
  EXPECT_EQ(table.status, 1);
  EXPECT_NE(table.out.find("Missing (never seen)"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("Differs: gateway 10.77.1.1 (planned 10.77.1.254); moved from 10.77.1.13"),
            std::string::npos)
      << table.out;
  auto updated = OpenSiteFile(QString::fromStdString(path)).site;
  ASSERT_TRUE(updated);
  ASSERT_TRUE(updated->devices[0].lastSeen);
  EXPECT_EQ(updated->devices[0].lastSeen->record.address, *Ipv4Address::Read("10.77.1.21"));
  EXPECT_EQ(updated->devices[0].lastSeen->interfaceName, "pc0 (10.77.1.1/24)");
  EXPECT_EQ(updated->devices[1].lastSeen->record.address, *Ipv4Address::Read("10.77.1.23"));

  // The site as planned once the missing one is taken out and the refuser's plan is what it has.
  updated->devices.pop_back();
  Site asBuilt = *updated;
  asBuilt.devices.pop_back();
  SaveSiteFile(QString::fromStdString(path), asBuilt);
  const Run holds = Dorix({"check", path});
  // The refuser is then a device found outside the site.
  EXPECT_EQ(holds.status, 1);
  EXPECT_NE(holds.out.find("Not in the site"), std::string::npos);
  asBuilt.devices.push_back(updated->devices[1]);
  asBuilt.devices.back().planned = {};
  SaveSiteFile(QString::fromStdString(path), asBuilt);
  const Run all = Dorix({"check", path});
  EXPECT_EQ(all.status, 0) << all.out;
}

// Names as the system writes them: under the C locale a site and a plan whose names hold
// Latin-1 bytes (no UTF-8) are opened, the site is updated in place, and the program's messages
// show those bytes as U+FFFD.
TEST_F(LabCliTest, FilesNamedInTheSystemsEightBitEncodingAreOpened) {
  lab->StartEmulator(0, {"--device", kDeviceA});
  Site site;
  site.name = "Depot";
  site.devices = {SiteDevice{*MacAddress::Read("00:0E:0C:01:00:01"), "Gate 1", "", {}, std::nullopt}};
  const std::string sitePath = lab->Dir() + "/caf\xE9.json";
  {
    const QByteArray bytes = WriteSite(site);
    std::ofstream(sitePath, std::ios::binary).write(bytes.constData(), bytes.size());
  }
  const std::string planPath =
      File("pl\xE4n.csv", "MAC Address,Label,IP Address\n00:0E:0C:01:00:01,Gate 1,10.77.1.41\n");
  const std::string inC = "LC_ALL=C exec \"$0\" \"$@\"";

  const Run check = DorixShell(inC, {"check", sitePath, "--update"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.err, "");
  std::ifstream in(sitePath, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const SiteRead updated = ReadSite(QByteArray::fromStdString(bytes));
  ASSERT_TRUE(updated.site) << updated.error.toStdString();
  ASSERT_TRUE(updated.site->devices[0].lastSeen);
  EXPECT_EQ(updated.site->devices[0].lastSeen->record.address, *Ipv4Address::Read("10.77.1.21"));
  // Nothing of the save is left beside it, and no file was made under another name.
  std::vector<std::string> beside;
  if (DIR* dir = ::opendir(lab->Dir().c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name.rfind("caf", 0) == 0) beside.push_back(name);
    }
    ::closedir(dir);
  }
  EXPECT_EQ(beside, std::vector<std::string>{"caf\xE9.json"});

  const Run apply = DorixShell(inC, {"apply", planPath, "--dry-run"});
  EXPECT_EQ(apply.status, 0) << apply.out << apply.err;
  EXPECT_NE(apply.out.find("10.77.1.41"), std::string::npos) << apply.out;

  // A name that is not there is said as the terminal can show it.
  const Run missing = DorixShell(inC, {"check", lab->Dir() + "/n\xF6ne.json"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("There is no file " + lab->Dir() + "/n\xEF\xBF\xBDne.json."), std::string::npos)
      << missing.err;
}

// A site of 7807 devices with long notes, a little under the most a site file may be: written
// indented by check --update it was larger than that, and from then on refused. What the command
// writes, it reads again.
TEST_F(LabCliTest, CheckUpdateOfALargeSiteWritesWhatItCanReadAgain) {
  lab->StartEmulator(0, {"--device", kDeviceA});
  Site site;
  site.name = "Large";
  site.devices.push_back(SiteDevice{*MacAddress::Read("00:0E:0C:01:00:01"), "Gate 1", "", {}, std::nullopt});
  for (std::uint64_t i = 1; i < 7807; ++i) {
    site.devices.push_back(SiteDevice{
        MacAddress::FromNumber(0x000E0C100000 + i), QString(50, u'l'), QString(2000, u'n'), {}, std::nullopt});
  }
  const std::string path = lab->Dir() + "/large.json";
  SaveSiteFile(QString::fromStdString(path), site);
  const qint64 before = QFileInfo(QString::fromStdString(path)).size();
  ASSERT_LE(before, kMaxSiteFileBytes);
  // Indented, it would not fit.
  ASSERT_GT(QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(path))).toJson(QJsonDocument::Indented).size(),
            kMaxSiteFileBytes);
  const Run update = Dorix({"check", path, "--update"});
  EXPECT_EQ(update.status, 1) << update.err;  // the others are missing
  EXPECT_EQ(update.err, "");
  const qint64 after = QFileInfo(QString::fromStdString(path)).size();
  EXPECT_LE(after, kMaxSiteFileBytes) << "written " << after << " bytes, read " << before;
  const auto read = OpenSiteFile(QString::fromStdString(path));
  ASSERT_TRUE(read.site) << read.error.toStdString();
  ASSERT_TRUE(read.site->devices[0].lastSeen);
  EXPECT_EQ(read.site->devices[0].lastSeen->record.address, *Ipv4Address::Read("10.77.1.21"));
  const Run again = Dorix({"check", path});
  EXPECT_EQ(again.status, 1) << again.err;
  EXPECT_EQ(again.err, "");
}

// A computer whose only interface is the loopback: no search can be made, and no command may take
// that for devices gone. Each command says so and exits with 2, and nothing is written.
class LabCliLoopbackOnlyTest : public LabCliTest {
 protected:
  LabCliLoopbackOnlyTest() { subnets = 0; }
};

TEST_F(LabCliLoopbackOnlyTest, NoAddressToSearchFromIsTroubleAndChangesNothing) {
  Site site;
  site.name = "Depot";
  SiteDevice a{*MacAddress::Read("00:0E:0C:01:00:01"), "Gate 1", "", {}, std::nullopt};
  LastSeen seen;
  seen.time = QDateTime::fromString("2026-12-01T14:03:00+01:00", Qt::ISODate);
  seen.record.mac = a.mac;
  seen.record.address = *Ipv4Address::Read("10.77.1.21");
  a.lastSeen = seen;
  site.devices = {a};
  const std::string sitePath = lab->Dir() + "/depot.json";
  SaveSiteFile(QString::fromStdString(sitePath), site);
  const std::string siteBytes = ReadText(sitePath);
  const std::string plan = File("plan.csv", "MAC Address,Terminal ID\n00:0E:0C:01:00:01,141\n");
  const std::string report = lab->Dir() + "/report.csv";
  const std::vector<std::vector<std::string>> commands = {
      {"search"},
      {"search", "--json"},
      {"search", "--csv"},
      {"search", "--host", "10.77.1.21"},
      {"check", sitePath},
      {"check", sitePath, "--update"},
      {"check", sitePath, "--update", "--json"},
      {"set", "00:0E:0C:01:00:01", "--terminal-id", "5"},
      {"apply", plan, "--report", report},
      {"apply", plan, "--dry-run", "--report", report},
  };
  for (const auto& args : commands) {
    std::string line;
    for (const auto& arg : args) line += arg + " ";
    const Run run = Dorix(args);
    EXPECT_EQ(run.status, 2) << line << "\n" << run.out << run.err;
    EXPECT_EQ(run.out, "") << line;
    EXPECT_NE(run.err.find("This computer has no IPv4 address to search from"), std::string::npos) << line << "\n"
                                                                                                   << run.err;
    EXPECT_EQ(ReadText(sitePath), siteBytes) << line << ": the site was written";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(report))) << line << ": a report was written";
  }
  // The watch goes on, and takes no search from no address for one that missed every device.
  const Run watch = Dorix({"watch", "--site", sitePath, "--interval", "1", "--count", "2"});
  EXPECT_EQ(watch.status, 0) << watch.err;
  EXPECT_EQ(watch.out, "");
  const auto said = watch.err.find("This computer has no IPv4 address to search from");
  EXPECT_NE(said, std::string::npos) << watch.err;
  EXPECT_EQ(watch.err.find("This computer has no IPv4 address", said + 1), std::string::npos) << "said twice";
  EXPECT_EQ(ReadText(sitePath), siteBytes);
}

// When the lock file beside a site cannot be made, `check --update` says why, before anything
// is sent: each trouble its own words, never the window's for all of them.
TEST_F(LabCliTest, TheLockSaysWhyItCannotBeMade) {
  const auto emulator = lab->StartEmulator(0, {"--device", kDeviceA});
  Site site;
  site.name = "Depot";
  site.devices = {SiteDevice{*MacAddress::Read("00:0E:0C:01:00:01"), "Gate 1", "", {}, std::nullopt}};
  std::vector<std::string> mounted;
  // A folder of its own, on a small file system of its own where asked (in this test's private
  // mount namespace, which dorix shares).
  const auto folder = [&](const std::string& name, bool ownDisk) {
    const std::string path = lab->Dir() + "/" + name;
    EXPECT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
    if (ownDisk) {
      EXPECT_EQ(::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
      mounted.push_back(path);
    }
    const std::string sitePath = path + "/site.json";
    SaveSiteFile(QString::fromStdString(sitePath), site);
    return sitePath;
  };
  pid_t watcher = -1;
  std::unique_ptr<OpenSite> window;
  struct Case {
    const char* name;
    std::function<std::string()> make;  // the site's path, its trouble made
    std::function<std::string()> says;
  };
  const Case cases[] = {
      {"a read-only folder",
       [&] {
         const std::string path = folder("read-only", true);
         EXPECT_EQ(::mount(nullptr, mounted.back().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
             << std::strerror(errno);
         return path;
       },
       [&] { return "the folder " + lab->Dir() + "/read-only is read-only, so its lock file cannot be made"; }},
      {"a full disk",
       [&] {
         const std::string path = folder("full", true);
         std::ofstream filler(lab->Dir() + "/full/filler", std::ios::binary);
         const std::string block(4096, 'x');
         for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) filler.flush();
         return path;
       },
       [&] { return "its lock file " + lab->Dir() + "/full/site.json.lock cannot be made: No space left on device"; }},
      {"a folder where the lock would be",
       [&] {
         const std::string path = folder("folder-lock", false);
         EXPECT_EQ(::mkdir((path + ".lock").c_str(), 0755), 0);
         return path;
       },
       [&] { return "there is a folder " + lab->Dir() + "/folder-lock/site.json.lock where its lock file would be"; }},
      {"another dorix updating it",
       [&] {
         const std::string path = folder("watched", false);
         watcher = lab->Spawn(
             -1, {NetLab::ConsolePath(), "watch", "--site", path, "--host", "10.77.2.99", "--interval", "3600"},
             lab->Dir() + "/watcher.out", lab->Dir() + "/watcher.err");
         EXPECT_TRUE(test::WaitFor([&] { return QFileInfo::exists(QString::fromStdString(path + ".lock")); }));
         return path;
       },
       [&] { return "another dorix (process " + std::to_string(watcher) + ") is updating it"; }},
      {"a window that has it open",
       [&] {
         const std::string path = folder("window", false);
         window = std::get<std::unique_ptr<OpenSite>>(OpenSite::Open(QString::fromStdString(path)));
         EXPECT_FALSE(window->ReadOnly());
         return path;
       },
       [&] { return "it is open in a DORIX Search window (process " + std::to_string(::getpid()) + ")"; }},
  };
  for (const Case& c : cases) {
    const std::string path = c.make();
    const std::string before = ReadText(path);
    const std::size_t sent = Received(emulator.log).size();
    const Run run = Dorix({"check", path, "--update"});
    EXPECT_EQ(run.status, 2) << c.name << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find("The site " + path + " cannot be updated: " + c.says() + ". Nothing was sent."),
              std::string::npos)
        << c.name << "\n"
        << run.err;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(Received(emulator.log).size(), sent) << c.name << ": sent something";
    EXPECT_EQ(ReadText(path), before) << c.name;
  }
  if (watcher > 0) lab->Stop(watcher);
  window.reset();
  for (const std::string& m : mounted) ::umount2(m.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace dorix
