// The undo of changes on record, run as a script runs dorix, inside the private network lab
// against emulated devices: what the devices are given back, what they receive, what the journal
// then holds, and what is never given back.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "journal/Journal.h"
#include "tests/EmulatorLog.h"
#include "tests/LabDevices.h"
#include "tests/LabDisplay.h"

namespace dorix {
namespace {

using lab::NetLab;
using test::Changes;
using test::ReadText;

// Devices that take every change, each at its own address of the first network.
const char* const kOne =
    "mac=00:0E:0C:05:00:01,model=DORIX-100,ip=10.77.1.51,mask=255.255.255.0,gw=10.77.1.1,web=80,sport=5051,"
    "sip=10.77.1.5,tid=501";
const char* const kTwo =
    "mac=00:0E:0C:05:00:02,model=DORIX-100,ip=10.77.1.52,mask=255.255.255.0,gw=10.77.1.1,web=80,sport=5051,"
    "sip=10.77.1.5,tid=502";
const char* const kThree =
    "mac=00:0E:0C:05:00:03,model=DORIX-100,ip=10.77.1.53,mask=255.255.255.0,gw=10.77.1.1,web=80,sport=5051,"
    "sip=10.77.1.5,tid=503";
const char* const kFour =
    "mac=00:0E:0C:05:00:04,model=DORIX-100,ip=10.77.1.54,mask=255.255.255.0,gw=10.77.1.1,web=80,sport=5051,"
    "sip=10.77.1.5,tid=504";

// What the emulator's devices of the first network answer, by their last MAC byte and address.
DeviceRecord Record(std::uint8_t last, Ipv4Address address, std::uint16_t terminalId) {
  DeviceRecord r;
  r.modelName = "DORIX-100";
  r.address = address;
  r.mask = {255, 255, 255, 0};
  r.gateway = {10, 77, 1, 1};
  r.mac = {0x00, 0x0E, 0x0C, 0x05, 0x00, last};
  r.webPort = 80;
  r.softwarePort = 5051;
  r.softwareIp = "10.77.1.5";
  r.terminalId = terminalId;
  return r;
}

AlterSettings Sent(const DeviceRecord& r) {
  return {r.mac, r.address, r.mask, r.gateway, r.softwarePort, r.softwareIp, r.terminalId};
}

class LabUndoTest : public test::LabTest {
 protected:
  struct Run {
    int status = -2;
    std::string out;
    std::string err;
  };

  void SetUp() override {
    LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The journal of this lab's user, for the programs it starts and for this test alike.
    data_ = lab->Dir() + "/data";
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
    devices = lab->StartEmulator(0, {"--device", kOne, "--device", kTwo, "--device", kThree, "--device", kFour});
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    LabTest::TearDown();
  }

  Run Dorix(const std::vector<std::string>& args) {
    const std::string base = lab->Dir() + "/dorix" + std::to_string(++runs_);
    std::vector<std::string> argv{NetLab::ConsolePath()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = lab->Spawn(-1, argv, base + ".out", base + ".err");
    const auto status = test::WaitExit(pid, std::chrono::seconds(120));
    if (!status) lab->Stop(pid);
    return {status.value_or(-2), ReadText(base + ".out"), ReadText(base + ".err")};
  }

  // A change as dorix set records it: what the device had, what it is sent.
  JournalEntry Recorded(const DeviceRecord& before, const DeviceRecord& sent) {
    Journal journal(JournalFolder(), Recorder{"lab", "tester", "1.5.0"});
    Change c;
    c.by = SentBy::ConsoleSet;
    c.before = before;
    c.sent = Sent(sent);
    c.label = QStringLiteral("Door %1").arg(before.mac[5]);
    return journal.Record(c);
  }

  // The newest entry of the device, as dorix history gives it.
  QJsonObject Newest(const char* mac) {
    const Run run = Dorix({"history", "--json", "--mac", mac});
    EXPECT_EQ(run.status, 0) << run.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out))["entries"].toArray().at(0).toObject();
  }
  static std::string Id(const QJsonObject& entry) { return entry["id"].toString().toStdString(); }

  // Every device of the first network as a search finds it now, by MAC.
  std::map<std::string, QJsonObject> Found() {
    const Run run = Dorix({"search", "--json"});
    std::map<std::string, QJsonObject> found;
    for (const auto& d : QJsonDocument::fromJson(QByteArray::fromStdString(run.out))["devices"].toArray()) {
      found[d.toObject()["mac"].toString().toStdString()] = d.toObject();
    }
    return found;
  }

  NetLab::Emulator devices;
  std::string data_;
  int runs_ = 0;
};

TEST_F(LabUndoTest, TheDeviceIsGivenBackItsOldSettingsVerifiedAndOneChangedSinceIsLeftAlone) {
  // One: changed by dorix set, which records it.
  ASSERT_EQ(
      Dorix({"set", "00:0e:0c:05:00:01", "--address", "10.77.1.61", "--terminal-id", "601", "--restart-wait", "0"})
          .status,
      0);
  const QJsonObject one = Newest("00:0e:0c:05:00:01");
  EXPECT_EQ(one["by"].toString(), "console-set");
  EXPECT_EQ(one["before"].toObject()["address"].toString(), "10.77.1.51");
  // Two: changed, then changed again since.
  ASSERT_EQ(Dorix({"set", "00:0e:0c:05:00:02", "--address", "10.77.1.62", "--restart-wait", "0"}).status, 0);
  const QJsonObject two = Newest("00:0e:0c:05:00:02");
  ASSERT_EQ(Dorix({"set", "00:0e:0c:05:00:02", "--address", "10.77.1.72", "--restart-wait", "0"}).status, 0);
  const std::size_t changesBefore = Changes(devices.log);

  const Run undo = Dorix({"undo", Id(one), Id(two), "--restart-wait", "0"});
  EXPECT_EQ(undo.status, 1) << undo.out << undo.err;  // two is not undone
  EXPECT_NE(undo.out.find("Changed since: address 10.77.1.72 (sent 10.77.1.62)"), std::string::npos) << undo.out;
  EXPECT_NE(undo.out.find("1 confirmed"), std::string::npos) << undo.out;
  // One change went out, to one device: the emulator took it (in up to three rounds).
  EXPECT_GE(Changes(devices.log), changesBefore + 1);

  auto found = Found();
  EXPECT_EQ(found["00 0E 0C 05 00 01"]["address"].toString(), "10.77.1.51");
  EXPECT_EQ(found["00 0E 0C 05 00 01"]["terminalId"].toInt(), 501);
  EXPECT_EQ(found["00 0E 0C 05 00 02"]["address"].toString(), "10.77.1.72");  // left alone

  // The undo's own entry names the entry it undoes, with its verdict.
  const Run history = Dorix({"history", "--json", "--mac", "00:0e:0c:05:00:01"});
  EXPECT_EQ(history.status, 0) << history.err;
  const QJsonArray entries = QJsonDocument::fromJson(QByteArray::fromStdString(history.out))["entries"].toArray();
  ASSERT_EQ(entries.size(), 2) << history.out;
  const QJsonObject undone = entries[0].toObject();  // newest first
  EXPECT_EQ(undone["by"].toString(), "undo");
  EXPECT_EQ(undone["undoes"].toString(), one["id"].toString());
  EXPECT_EQ(undone["sent"].toObject()["address"].toString(), "10.77.1.51");
  EXPECT_EQ(undone["before"].toObject()["address"].toString(), "10.77.1.61");
  EXPECT_EQ(undone["verdict"].toObject()["verdict"].toString(), "confirmed");
  EXPECT_EQ(entries[1].toObject()["id"].toString(), one["id"].toString());

  // Confirmed by --yes, the device changed since is given back its settings too.
  const Run yes = Dorix({"undo", Id(two), "--yes", "--restart-wait", "0"});
  EXPECT_EQ(yes.status, 0) << yes.out << yes.err;
  found = Found();
  EXPECT_EQ(found["00 0E 0C 05 00 02"]["address"].toString(), "10.77.1.52");

  // The last run is that undo: undoing it would give the address back that it took away.
  const std::size_t changesNow = Changes(devices.log);
  const Run last = Dorix({"undo", "--last", "--dry-run"});
  EXPECT_EQ(last.status, 0) << last.out << last.err;
  EXPECT_NE(last.out.find("IP Address 10.77.1.52 → 10.77.1.72"), std::string::npos) << last.out;
  EXPECT_NE(last.out.find("Nothing was sent (--dry-run)."), std::string::npos);
  EXPECT_EQ(Changes(devices.log), changesNow);
}

// An old address that another host or another device holds now is never given back, --yes or not.
TEST_F(LabUndoTest, AnOldAddressAnotherHostOrDeviceHoldsNowIsNeverGivenBack) {
  lab->AddDeviceAddress(0, "10.77.1.77/24");  // a host that is no device
  const JournalEntry three = Recorded(Record(3, {10, 77, 1, 77}, 503), Record(3, {10, 77, 1, 53}, 503));
  const JournalEntry four = Recorded(Record(4, {10, 77, 1, 51}, 504), Record(4, {10, 77, 1, 54}, 504));
  const Run undo = Dorix({"undo", three.id.toStdString(), four.id.toStdString(), "--yes", "--restart-wait", "0"});
  EXPECT_EQ(undo.status, 1) << undo.out << undo.err;
  EXPECT_NE(undo.out.find("10.77.1.77 is answered by another host"), std::string::npos) << undo.out;
  EXPECT_NE(undo.out.find("10.77.1.51 is already the address of"), std::string::npos) << undo.out;
  EXPECT_NE(undo.out.find("No device can be given back its settings: nothing was sent."), std::string::npos)
      << undo.out;
  EXPECT_EQ(Changes(devices.log), 0u);
}

// Each way the command ends before anything is sent, with its status.
TEST_F(LabUndoTest, ExitStatusesAndNothingSentBeforeTheUndoCanRun) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;  // on standard error
  };
  const Case cases[] = {
      {{"undo", "--last"}, 2, "holds no change: nothing was sent"},
      {{"undo", "0123abcd"}, 2, "holds no entry 0123abcd: nothing was sent"},
      {{"undo", "Gate1"}, 2, "'Gate1' is not an entry id"},
      {{"undo"}, 2, "give --last or the entries to undo"},
      {{"undo", "--last", "0123abcd"}, 2, "--last and entries cannot both be given"},
      {{"history"}, 1, ""},
      {{"history", "--since", "yesterday"}, 2, "'yesterday' is not a time"},
      {{"history", "--site", "/nonexistent/site.json"}, 2, "cannot be opened"},
  };
  for (const Case& c : cases) {
    const Run run = Dorix(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args.back() << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_EQ(Changes(devices.log), 0u);
  EXPECT_EQ(test::Received(devices.log).size(), 0u);  // not even a search
}

}  // namespace
}  // namespace dorix
