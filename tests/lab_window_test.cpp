// The real window, with the real endpoint and adapter query, against emulated devices in the
// private network lab: what a technician sees and what the devices receive.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "app/AssignDialog.h"
#include "journal/History.h"
#include "journal/Journal.h"
#include "platform/AdapterQuery.h"
#include "platform/Socket.h"
#include "protocol/MacAddress.h"
#include "protocol/Messages.h"
#include "table/DeviceTable.h"
#include "table/view/StringGridView.h"
#include "tests/Bytes.h"
#include "tests/LabDevices.h"
#include "tests/LabWindow.h"
#include "tests/MapCells.h"
#include "tools/devsim/Emulator.h"

namespace dorix {

using namespace dorix::literals;
namespace {

using lab::NetLab;
using test::ReadText;

// A search sends its request three times from each address within its one wait (search/Search.h).
constexpr std::size_t kSends = 3;
using test::Changes;
using test::Received;
using test::Rx;

using test::kDeviceA;
using test::kDeviceB;
using test::kDeviceC;

class LabWindowTest : public test::LabWindowTest {
 protected:
  void SetUp() override {
    test::LabWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    a = lab->StartEmulator(0, {"--device", kDeviceA, "--device", kDeviceC});
    b = lab->StartEmulator(1, {"--device", kDeviceB});
  }

  NetLab::Emulator a, b;
};

TEST_F(LabWindowTest, StartUpReportsTheLabsInterfacesAndListsTheDevicesOfBothSubnets) {
  Start();
  const QString memo = h->Get<QPlainTextEdit>("Memo")->toPlainText();
  for (const char* line : {"pc0", "\tIP Address : 10.77.1.1", "\tSubnet Mask : 255.255.255.0", "pc1",
                           "\tIP Address : 10.77.2.1", "\tGateway : 0.0.0.0"}) {
    EXPECT_TRUE(memo.split('\n').contains(line)) << line;
  }
  EXPECT_EQ(h->Edit("Edit1")->text(), "10.77.1.0");
  EXPECT_EQ(Column(col::kMac), (QStringList{"00 0E 0C 01 00 01", "00 0E 0C 01 00 03", "00 0E 0C 02 00 01"}));
  EXPECT_EQ(Column(col::kAddress), (QStringList{"10.77.1.21", "10.77.1.23", "10.77.2.21"}));
  EXPECT_EQ(Column(col::kWebPort), (QStringList{"80", "80", "8080"}));
  EXPECT_TRUE(h->dialogs->errors.isEmpty()) << h->dialogs->errors.join(' ').toStdString();

  // The same broadcast three times from each local address, each from its own address and the
  // kept port.
  const auto search = SearchRequest();
  const std::string hex = devsim::Hex(search.data(), search.size());
  const auto rxA = Received(a.log), rxB = Received(b.log);
  ASSERT_EQ(rxA.size(), kSends);
  ASSERT_EQ(rxB.size(), kSends);
  for (std::size_t i = 0; i < kSends; ++i) {
    EXPECT_EQ(rxA[i].from, "10.77.1.1:" + Port());
    EXPECT_EQ(rxB[i].from, "10.77.2.1:" + Port());
    EXPECT_EQ(rxA[i].to, "255.255.255.255");
    EXPECT_EQ(rxA[i].hex, hex);
  }
}

TEST_F(LabWindowTest, SingleHostRunReachesOnlyThatHost) {
  Start();
  h->Get<QRadioButton>("RadioButton2")->click();
  h->Edit("Edit1")->setText("10.77.2.2");
  h->Get<QPushButton>("IPRefresh")->click();
  EXPECT_EQ(Received(a.log).size(), kSends);  // only the start-up broadcast
  const auto rxB = Received(b.log);
  ASSERT_EQ(rxB.size(), 2 * kSends);
  for (std::size_t i = kSends; i < rxB.size(); ++i) EXPECT_EQ(rxB[i].to, "10.77.2.2");
  EXPECT_EQ(rxB.back().from, "10.77.2.1:" + Port());
  EXPECT_EQ(Column(col::kMac), QStringList{"00 0E 0C 02 00 01"});
}

TEST_F(LabWindowTest, SweepReachesHosts1To255AndRunsTheProgressBar) {
  lab->AcceptWholeSubnet(0);
  Start(std::make_unique<test::PumpingWaits>(0.02));  // the designed waits, fifty times shorter
  QSignalSpy progress(h->Get<QProgressBar>("ProgressBar1"), &QProgressBar::valueChanged);
  h->Get<QRadioButton>("RadioButton2")->click();
  ASSERT_EQ(h->Edit("Edit1")->text(), "10.77.1.0");
  h->Get<QPushButton>("IPRefresh")->click();

  std::vector<std::string> hosts;
  for (const Rx& r : Received(a.log)) {
    if (r.from == "10.77.1.1:" + Port() && r.to != "255.255.255.255") hosts.push_back(r.to);
  }
  // Host 1 is the computer itself; 2 to 255 reach the device namespace, in order; then once
  // more each host that did not answer (all but the devices' .21 and .23, and .2, the device
  // namespace, whose emulator answers from .21 and .23).
  ASSERT_EQ(hosts.size(), 254u + 252u);
  EXPECT_EQ(hosts.front(), "10.77.1.2");
  EXPECT_EQ(hosts[253], "10.77.1.255");
  EXPECT_EQ(std::count(hosts.begin(), hosts.end(), "10.77.1.21"), 1);
  EXPECT_EQ(std::count(hosts.begin(), hosts.end(), "10.77.1.22"), 2);
  int highest = 0;
  for (const auto& args : progress) highest = std::max(highest, args.at(0).toInt());
  EXPECT_EQ(highest, 255);
  EXPECT_EQ(h->Get<QProgressBar>("ProgressBar1")->value(), 0);
  EXPECT_EQ(Column(col::kMac), (QStringList{"00 0E 0C 01 00 01", "00 0E 0C 01 00 03"}));
  EXPECT_TRUE(h->dialogs->errors.isEmpty()) << h->dialogs->errors.join('\n').toStdString();
  // Only the interface the route takes asked them: pc1 (10.77.2.1) asked no host of 10.77.1.0/24.
  for (const auto& s : h->endpoint->sent) {
    if (s.to != Ipv4Address(10, 77, 1, 1)) {
      EXPECT_EQ(s.from, Ipv4Address(10, 77, 1, 1)) << s.to.Text();
    }
  }
}

// The devices are listed as they answer during a sweep, not only at its end.
TEST_F(LabWindowTest, SweepListsTheDevicesAsTheyAnswer) {
  lab->AcceptWholeSubnet(0);
  auto waits = std::make_unique<test::PumpingWaits>(0.2);
  test::PumpingWaits* w = waits.get();
  Start(std::move(waits));
  h->Get<QRadioButton>("RadioButton2")->click();
  int rowsAtHost40 = -1;
  w->onPump = [&](int pump) {
    if (pump == 40) rowsAtHost40 = Grid().DeviceRowCount();
  };
  h->Get<QPushButton>("IPRefresh")->click();
  EXPECT_EQ(rowsAtHost40, 2);  // .21 and .23 answered long before the sweep's end
  EXPECT_EQ(Column(col::kMac), (QStringList{"00 0E 0C 01 00 01", "00 0E 0C 01 00 03"}));
}

TEST_F(LabWindowTest, StopEndsTheSweepAtTheCurrentHost) {
  lab->AcceptWholeSubnet(0);
  auto waits = std::make_unique<test::PumpingWaits>(0.02);
  auto* w = waits.get();
  Start(std::move(waits));
  h->Get<QRadioButton>("RadioButton2")->click();
  w->onPump = [&](int pump) {
    if (pump == 20) QTest::mouseClick(h->Get<QPushButton>("BitBtn1"), Qt::LeftButton);
  };
  h->Get<QPushButton>("IPRefresh")->click();

  std::vector<std::string> fromFirst, fromSecond;
  for (const Rx& r : Received(a.log)) {
    if (r.to == "255.255.255.255") continue;
    (r.from == "10.77.1.1:" + Port() ? fromFirst : fromSecond).push_back(r.to);
  }
  ASSERT_EQ(fromFirst.size(), 19u);  // hosts 2 to 20: STOP was clicked during host 20
  EXPECT_EQ(fromFirst.back(), "10.77.1.20");
  EXPECT_TRUE(fromSecond.empty());  // the second address's requests leave by its own interface
  EXPECT_EQ(w->pumps, 20);          // 20 hosts, each from both addresses; none after STOP
  EXPECT_TRUE(h->Get("BitBtn1")->isHidden());
  EXPECT_EQ(Column(col::kMac), (QStringList{"00 0E 0C 01 00 01", "00 0E 0C 01 00 03"}));
}

TEST_F(LabWindowTest, AlterChangesTheDeviceAndRefreshShowsItsNewSettings) {
  Start();
  ClickRowOf("00 0E 0C 01 00 01");
  ASSERT_EQ(h->Edit("IP4")->text(), "21");
  Type("IP4", "99");
  Type("SIP1", "10.77.1.7");
  Type("Edit6", "6000");
  Type("Edit7", "7");
  QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
  EXPECT_EQ(h->dialogs->messages, QStringList{"Success ! Please Refresh Again After 5 Seconds !"});

  // The exact bytes reached the device, from the first subnet's address.
  AlterSettings s;
  s.mac = {0x00, 0x0E, 0x0C, 0x01, 0x00, 0x01};
  s.address = {10, 77, 1, 99};
  s.mask = {255, 255, 255, 0};
  s.gateway = {10, 77, 1, 1};
  s.softwarePort = 6000;
  s.softwareIp = "10.77.1.7";
  s.terminalId = 7;
  const auto expected = AlterRequest(s, AlterForm::Full);
  const auto rxA = Received(a.log);
  ASSERT_EQ(rxA.size(), kSends + 1);
  EXPECT_EQ(rxA[kSends].length, 108u);
  EXPECT_EQ(rxA[kSends].hex, devsim::Hex(expected.data(), expected.size()));
  EXPECT_EQ(rxA[kSends].from, "10.77.1.1:" + Port());

  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  ASSERT_EQ(Column(col::kMac).first(), "00 0E 0C 01 00 01");
  EXPECT_EQ(Grid().CellText(col::kAddress, 1), "10.77.1.99");
  EXPECT_EQ(Grid().CellText(col::kSoftwareIp, 1), "10.77.1.7");
  EXPECT_EQ(Grid().CellText(col::kSoftwarePort, 1), "6000");
  EXPECT_EQ(Grid().CellText(col::kTerminalId, 1), "7");
}

TEST_F(LabWindowTest, GatewayZeroSendsTheShortFormAndKeepsTheServerSettings) {
  Start();
  ClickRowOf("00 0E 0C 02 00 01");
  for (const char* f : {"GW1", "GW2", "GW3", "GW4"}) Type(f, "0");
  Type("IP4", "50");
  QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
  EXPECT_EQ(h->dialogs->messages, QStringList{"Success ! Please Refresh Again After 5 Seconds !"});
  const auto rxB = Received(b.log);
  ASSERT_EQ(rxB.size(), kSends + 1);
  EXPECT_EQ(rxB[kSends].length, 34u);
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  EXPECT_EQ(Grid().CellText(col::kAddress, 3), "10.77.2.50");
  EXPECT_EQ(Grid().CellText(col::kGateway, 3), "10.77.2.1");
  EXPECT_EQ(Grid().CellText(col::kTerminalId, 3), "201");
}

TEST_F(LabWindowTest, RefusingDeviceGivesFailure) {
  Start();
  ClickRowOf("00 0E 0C 01 00 03");
  Type("IP4", "77");
  QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
  EXPECT_EQ(h->dialogs->messages, QStringList{"Failure !"});
}

const char* const kNoAnswer = "No device answered the change. It may not have been applied: search again to check.";
const char* const kTableBeforeTheChange =
    "The table is from before the change: search again (Refresh) once the device has restarted, then select it in "
    "the table.";

TEST_F(LabWindowTest, DeviceGoneSinceTheSearchGivesTheNoAnswerMessage) {
  Start();
  ClickRowOf("00 0E 0C 02 00 01");
  lab->Stop(b.pid);
  Type("IP4", "77");
  QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
  EXPECT_EQ(h->dialogs->messages, QStringList{kNoAnswer});
  EXPECT_TRUE(h->dialogs->errors.isEmpty());
  QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);  // the change ended the selection
  EXPECT_EQ(h->dialogs->messages.last(), kTableBeforeTheChange);
}

// The journal of the window as the program makes it (in the user's data folder, here a folder
// of the test's own): a device that accepts a change and keeps its settings, beside one that
// takes it and one that refuses it. Alter's answer is recorded at once; the next search that
// hears each device gives its verdict, which its row says too.
class JournalLabTest : public test::LabWindowTest {
 protected:
  void SetUp() override {
    test::LabWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    a = lab->StartEmulator(
        0, {"--device", test::kDeviceA, "--device", test::kDeviceC, "--device",
            "mac=00:0E:0C:01:00:07,model=DORIX-100,ip=10.77.1.27,mask=255.255.255.0,gw=10.77.1.1,web=80,sport=5051,"
            "sip=10.77.1.5,tid=107,ignore"});
    Start();
  }
  void TearDown() override {
    test::LabWindowTest::TearDown();
    qputenv("XDG_DATA_HOME", oldDataHome);
  }
  History Journal() const { return ReadHistory(dataHome.filePath("DORIX Search")); }
  const JournalEntry* Of(const History& history, const char* mac) const {
    for (const JournalEntry& e : history.entries) {
      if (e.Mac() == *MacAddress::Read(mac)) return &e;
    }
    return nullptr;
  }
  void AlterAddress(const char* mac, const char* last) {
    ClickRowOf(mac);
    Type("IP4", last);
    QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
  }

  QTemporaryDir dataHome;
  QByteArray oldDataHome;
  NetLab::Emulator a;
};

TEST_F(JournalLabTest, AltersVerdictComesFromTheNextSearchThatHearsTheDevice) {
  AlterAddress("00 0E 0C 01 00 07", "97");  // accepts, and keeps its settings
  AlterAddress("00 0E 0C 01 00 01", "98");  // accepts, and takes them
  AlterAddress("00 0E 0C 01 00 03", "99");  // refuses
  EXPECT_EQ(h->dialogs->messages, (QStringList{"Success ! Please Refresh Again After 5 Seconds !",
                                               "Success ! Please Refresh Again After 5 Seconds !", "Failure !"}));
  EXPECT_EQ(Changes(a.log), 3u);
  // Recorded with the answer; no verdict yet.
  History before = Journal();
  EXPECT_TRUE(before.notes.empty());
  ASSERT_EQ(before.entries.size(), 3u);
  for (const JournalEntry& e : before.entries) {
    EXPECT_FALSE(e.Completed()) << e.Mac().Text();
    EXPECT_EQ(e.change.by, SentBy::Alter);
    ASSERT_TRUE(e.change.before);
  }
  EXPECT_EQ(Of(before, "00 0E 0C 01 00 07")->answer->Text(), "Accepted");
  EXPECT_EQ(Of(before, "00 0E 0C 01 00 03")->answer->Text(), "Refused");
  EXPECT_EQ(Of(before, "00 0E 0C 01 00 07")->change.before->address, Ipv4Address(10, 77, 1, 27));
  EXPECT_EQ(Of(before, "00 0E 0C 01 00 07")->change.sent.address, Ipv4Address(10, 77, 1, 97));

  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  const History after = Journal();
  ASSERT_EQ(after.entries.size(), 3u);
  const JournalEntry* ignored = Of(after, "00 0E 0C 01 00 07");
  ASSERT_TRUE(ignored->verdict);
  EXPECT_EQ(ignored->verdict->Text(), "Not as sent: address still 10.77.1.27");
  EXPECT_EQ(Of(after, "00 0E 0C 01 00 01")->verdict->Text(), "As sent");
  EXPECT_EQ(Of(after, "00 0E 0C 01 00 03")->verdict->Text(), "Not as sent: address still 10.77.1.23");
  // The row of the device that kept its settings says so.
  const int row = RowOf("00 0E 0C 01 00 07");
  ASSERT_GT(row, 0);
  EXPECT_EQ(Grid().CellText(col::kAddress, row), "10.77.1.27");
  EXPECT_TRUE(
      Grid()
          .Note(col::kMac, row)
          .contains(
              QStringLiteral("Alter's change (entry %1): not as sent: address still 10.77.1.27").arg(ignored->id)))
      << Grid().Note(col::kMac, row).toStdString();
  // A second search judges nothing again.
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  QFile file(dataHome.filePath("DORIX Search/journal.jsonl"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().count("\"kind\":\"verdict\""), 3);
}

// Devices in the field: answering by broadcast from outside the computer's network, repeating
// themselves, applying a change without a word; and the computer's own addresses changing.
class FieldLabTest : public test::LabWindowTest {};

TEST_F(FieldLabTest, DevicesAnsweringByBroadcastAreListedBesideTheOthersAndTheirAcceptIsHeard) {
  // A factory-fresh device at 192.168.0.66 behind the computer's 10.77.1.1: it cannot reach
  // the computer by unicast, so it answers to 255.255.255.255 at the request's port.
  lab->AddDeviceAddress(0, "192.168.0.66/24");
  const auto a = lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:66,ip=192.168.0.66,gw=192.168.0.1,broadcast",
                                        "--device", "mac=00:0E:0C:01:00:21,ip=10.77.1.21"});
  const auto b = lab->StartEmulator(1, {"--device", "mac=00:0E:0C:02:00:21,ip=10.77.2.21,broadcast"});
  Start();
  EXPECT_EQ(Column(col::kMac), (QStringList{"00 0E 0C 01 00 66", "00 0E 0C 01 00 21", "00 0E 0C 02 00 21"}))
      << ReadText(a.log) << ReadText(b.log);
  EXPECT_EQ(Column(col::kAddress), (QStringList{"192.168.0.66", "10.77.1.21", "10.77.2.21"}));
  EXPECT_NE(ReadText(a.log).find(" by broadcast"), std::string::npos) << ReadText(a.log);
  // Still the requests of one search from each address, on the kept port.
  ASSERT_EQ(Received(a.log).size(), kSends);
  ASSERT_EQ(Received(b.log).size(), kSends);
  EXPECT_EQ(Received(a.log)[0].from, "10.77.1.1:" + Port());
  EXPECT_EQ(Received(b.log)[0].from, "10.77.2.1:" + Port());

  ClickRowOf("00 0E 0C 01 00 66");
  for (const auto& [field, text] : {std::pair{"IP1", "10"},
                                    {"IP2", "77"},
                                    {"IP3", "1"},
                                    {"IP4", "66"},
                                    {"GW1", "10"},
                                    {"GW2", "77"},
                                    {"GW3", "1"},
                                    {"GW4", "1"}}) {
    Type(field, text);
  }
  QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
  EXPECT_EQ(h->dialogs->messages, QStringList{"Success ! Please Refresh Again After 5 Seconds !"});
  EXPECT_TRUE(h->dialogs->errors.isEmpty()) << h->dialogs->errors.join('\n').toStdString();
}

TEST_F(FieldLabTest, ChattyDeviceRepeatingItselfCrowdsOutNobody) {
  lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:01,ip=10.77.1.21,repeat=2100", "--device",
                         "mac=00:0E:0C:01:00:02,ip=10.77.1.22", "--pair"});
  lab->StartEmulator(
      1, {"--device", "mac=00:0E:0C:02:00:01,ip=10.77.2.21", "--device", "mac=00:0E:0C:02:00:02,ip=10.77.2.22"});
  Start();
  EXPECT_EQ(Column(col::kMac),
            (QStringList{"00 0E 0C 01 00 01", "00 0E 0C 01 00 02", "00 0E 0C 02 00 01", "00 0E 0C 02 00 02"}));
}

TEST_F(FieldLabTest, SilentDeviceAppliesTheChangeAndTheUserIsToldNoDeviceAnswered) {
  lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:01,ip=10.77.1.21,silent"});
  Start();
  ClickRowOf("00 0E 0C 01 00 01");
  Type("IP4", "88");
  QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
  EXPECT_EQ(h->dialogs->messages, QStringList{kNoAnswer});
  QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);  // the selection ended with the change
  EXPECT_EQ(h->dialogs->messages.last(), kTableBeforeTheChange);
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  EXPECT_EQ(Column(col::kAddress), QStringList{"10.77.1.88"});
}

TEST_F(FieldLabTest, LocalAddressThatGoesAndComesIsSkippedNamedOnceAndSearchedAgain) {
  lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:01,ip=10.77.1.21"});
  lab->StartEmulator(1, {"--device", "mac=00:0E:0C:02:00:01,ip=10.77.2.21"});
  Start();
  ASSERT_EQ(Column(col::kMac).size(), 2);
  h->Edit("Edit1")->setText("10.77.9.9");  // the user's own text stays

  lab->ComputerIpCommand({"addr", "del", "10.77.2.1/24", "dev", "pc1"});  // a VPN drops, a cable is pulled
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  EXPECT_EQ(Column(col::kMac), QStringList{"00 0E 0C 01 00 01"});
  ASSERT_EQ(h->dialogs->errors.size(), 1);
  EXPECT_TRUE(h->dialogs->errors[0].contains("10.77.2.1: no longer on this computer"))
      << h->dialogs->errors[0].toStdString();
  EXPECT_FALSE(h->Get<QPlainTextEdit>("Memo")->toPlainText().contains("10.77.2.1"));
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  EXPECT_EQ(h->dialogs->errors.size(), 1);  // named once

  lab->ComputerIpCommand({"addr", "add", "10.77.2.1/24", "dev", "pc1"});  // back again
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  EXPECT_EQ(Column(col::kMac), (QStringList{"00 0E 0C 01 00 01", "00 0E 0C 02 00 01"}));
  EXPECT_TRUE(h->Get<QPlainTextEdit>("Memo")->toPlainText().split('\n').contains("\tIP Address : 10.77.2.1"));
  EXPECT_EQ(h->dialogs->errors.size(), 1);
  EXPECT_EQ(h->Edit("Edit1")->text(), "10.77.9.9");
}

TEST_F(FieldLabTest, AddressGoneDuringTheSearchIsNamedWithTheSystemsReason) {
  lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:01,ip=10.77.1.21"});
  auto waits = std::make_unique<test::PumpingWaits>(1.0);
  auto* w = waits.get();
  Start(std::move(waits));
  bool removed = false;
  w->onSleep = [&](int) {  // after the first request from each address, before the second
    if (!removed) lab->ComputerIpCommand({"addr", "del", "10.77.2.1/24", "dev", "pc1"});
    removed = true;
  };
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  EXPECT_EQ(Column(col::kMac), QStringList{"00 0E 0C 01 00 01"});
  ASSERT_EQ(h->dialogs->errors.size(), 1);
  // The system says why the next request could not leave (here: Network is unreachable).
  EXPECT_TRUE(h->dialogs->errors[0].contains(QRegularExpression("\n10\\.77\\.2\\.1: Socket Error # \\d+: \\w")))
      << h->dialogs->errors[0].toStdString();
}

struct TypedCase {
  const char* name;
  const char* typed;
  const char* reaches;  // the host the request went to, "" when refused
};
DORIX_PRINTS_NAME(TypedCase)

class TypedAddressLabTest : public test::LabWindowTest, public testing::WithParamInterface<TypedCase> {};

TEST_P(TypedAddressLabTest, ReachesTheHostItSaysOrNothingAtAll) {
  lab->AcceptWholeSubnet(0);
  const auto a = lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:01,ip=10.77.1.21"});
  Start();
  h->Get<QRadioButton>("RadioButton2")->click();
  h->Edit("Edit1")->setText(QString::fromUtf8(GetParam().typed));
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  std::vector<std::string> hosts;
  for (const Rx& r : Received(a.log)) {
    if (r.to != "255.255.255.255") hosts.push_back(r.to);
  }
  if (GetParam().reaches[0]) {
    EXPECT_EQ(hosts, std::vector<std::string>(kSends, GetParam().reaches));
    EXPECT_TRUE(h->dialogs->messages.isEmpty());
  } else {
    EXPECT_TRUE(hosts.empty()) << hosts.front();
    EXPECT_EQ(h->dialogs->messages, QStringList{"IP Address input Fail!"});
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, TypedAddressLabTest,
                         testing::Values(TypedCase{"Plain", "10.77.1.100", "10.77.1.100"},
                                         TypedCase{"LeadingZeros", "010.077.001.100", "10.77.1.100"},
                                         TypedCase{"FourDigitPart", "10.77.1.0100", "10.77.1.100"},
                                         TypedCase{"FourDigitPartWithAnEight", "10.77.1.0008", "10.77.1.8"},
                                         TypedCase{"HostName", "localhost", ""}, TypedCase{"Blank", "10.77.1. 9", ""},
                                         TypedCase{"Sign", "10.77.1.+9", ""}, TypedCase{"Hex", "10.77.1.0x9", ""},
                                         TypedCase{"ThreeParts", "10.77.9", ""}),
                         test::CaseName());

// A computer that runs containers: many interfaces without an address before the real ones.
TEST_F(FieldLabTest, SeventeenInterfacesWithoutAddressesDoNotHideTheRealOnes) {
  for (int i = 0; i < 17; ++i) {
    const std::string name = "vc" + std::to_string(i);
    lab->ComputerIpCommand({"link", "add", name, "type", "veth", "peer", "name", name + "p"});
    lab->ComputerIpCommand({"link", "set", name, "up"});
    lab->ComputerIpCommand({"link", "set", name + "p", "up"});
  }
  const auto a = lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:01,ip=10.77.1.21"});
  const auto b = lab->StartEmulator(1, {"--device", "mac=00:0E:0C:02:00:01,ip=10.77.2.21"});
  Start();
  EXPECT_EQ(Column(col::kMac), (QStringList{"00 0E 0C 01 00 01", "00 0E 0C 02 00 01"}));
  EXPECT_EQ(Received(a.log).size(), kSends);
  EXPECT_EQ(Received(b.log).size(), kSends);
  const QStringList memo = h->Get<QPlainTextEdit>("Memo")->toPlainText().split('\n');
  EXPECT_TRUE(memo.contains("\tIP Address : 10.77.2.1"));
  EXPECT_TRUE(memo.contains("vc16p: no IPv4 address"));
  EXPECT_EQ(h->Edit("Edit1")->text(), "10.77.1.0");
}

TEST_F(FieldLabTest, InterfaceWithoutLinkIsReportedButNotSearched) {
  lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:01,ip=10.77.1.21"});
  const auto b = lab->StartEmulator(1, {"--device", "mac=00:0E:0C:02:00:01,ip=10.77.2.21"});
  lab->ComputerIpCommand({"link", "add", "nolink", "type", "veth", "peer", "name", "nolinkp"});
  lab->ComputerIpCommand({"addr", "add", "10.77.8.1/24", "dev", "nolink"});
  lab->ComputerIpCommand({"link", "set", "nolink", "up"});  // its peer stays down: no carrier
  auto waits = std::make_unique<test::PumpingWaits>();
  auto* w = waits.get();
  Start(std::move(waits));
  EXPECT_EQ(w->sleeps, (std::vector<int>{150, 150, 200}));  // one wait for every address
  // The two addresses with a link were searched, not the third.
  std::vector<std::string> searched;
  for (const SendPlace& p : h->endpoint->real.Places()) searched.push_back(p.ip.Text());
  EXPECT_EQ(searched, (std::vector<std::string>{"10.77.1.1", "10.77.2.1"}));
  EXPECT_EQ(Received(b.log).size(), kSends);
  const QStringList memo = h->Get<QPlainTextEdit>("Memo")->toPlainText().split('\n');
  const auto at = memo.indexOf("\tIP Address : 10.77.8.1");
  ASSERT_GE(at, 0);
  EXPECT_EQ(memo[at + 3], "\tNot searched: the interface has no link");
  EXPECT_TRUE(h->dialogs->errors.isEmpty());
}

// A technician's laptop with many networks: eight addresses, each on its own interface with a
// device behind it. Every address sends its requests from itself on the kept port, and a single
// wait collects every answer.
class EightAddressesLabTest : public test::LabWindowTest {
 protected:
  EightAddressesLabTest() { subnets = 8; }
};

TEST_F(EightAddressesLabTest, EveryAddressSendsItsRequestsAndOneWaitListsEveryDevice) {
  std::vector<NetLab::Emulator> emulators;
  QStringList macs;
  for (int n = 0; n < 8; ++n) {
    const std::string mac = "00:0E:0C:0" + std::to_string(n + 1) + ":00:01";
    emulators.push_back(
        lab->StartEmulator(n, {"--device", "mac=" + mac + ",ip=10.77." + std::to_string(n + 1) + ".21"}));
    macs << QString::fromStdString(mac).replace(':', ' ');
  }
  auto waits = std::make_unique<test::PumpingWaits>(1.0);
  auto* w = waits.get();
  Start(std::move(waits));
  EXPECT_EQ(w->sleeps, (std::vector<int>{150, 150, 200}));  // one 500 ms wait, not eight
  EXPECT_EQ(Column(col::kMac), macs);                       // in the order of the addresses
  EXPECT_TRUE(h->dialogs->errors.isEmpty()) << h->dialogs->errors.join('\n').toStdString();
  for (int n = 0; n < 8; ++n) {
    const auto rx = Received(emulators[n].log);
    ASSERT_EQ(rx.size(), kSends) << ReadText(emulators[n].log);
    for (const Rx& r : rx) {
      EXPECT_EQ(r.from, NetLab::ComputerIp(n) + ":" + Port());
      EXPECT_EQ(r.to, "255.255.255.255");
    }
  }
}

// A device that fell back to a link-local address answers only to the request's source, and
// only within 169.254.0.0/16: it is found by the pass from the computer's own link-local address
// beside its routable one.
TEST_F(FieldLabTest, LinkLocalDeviceIsFoundFromTheComputersLinkLocalAddress) {
  lab->DeviceIpCommand(1, {"addr", "flush", "dev", "dev1"});  // the device keeps no other address
  lab->DeviceIpCommand(1, {"addr", "add", "169.254.7.7/16", "dev", "dev1"});
  lab->ComputerIpCommand({"addr", "add", "169.254.1.1/16", "dev", "pc1"});
  const auto d =
      lab->StartEmulator(1, {"--device", "mac=00:0E:0C:0A:07:07,ip=169.254.7.7,mask=255.255.0.0,gw=0.0.0.0"});
  Start();
  EXPECT_EQ(Column(col::kMac), QStringList{"00 0E 0C 0A 07 07"});
  EXPECT_EQ(Column(col::kAddress), QStringList{"169.254.7.7"});
  // Both of pc1's addresses asked; only the link-local one could be answered.
  QStringList from;
  for (const auto& rx : Received(d.log)) from << QString::fromStdString(rx.from).section(':', 0, 0);
  EXPECT_TRUE(from.contains("10.77.2.1"));
  EXPECT_TRUE(from.contains("169.254.1.1"));
}

// Two interfaces with the same address (two links into one site): each pass leaves by its
// own interface, so each link's devices hear one request from that address.
TEST_F(FieldLabTest, TwoInterfacesWithOneAddressEachSendTheirOwnPass) {
  lab->ComputerIpCommand({"addr", "add", "10.77.9.1/24", "dev", "pc0"});
  lab->ComputerIpCommand({"addr", "add", "10.77.9.1/24", "dev", "pc1"});
  lab->AddDeviceAddress(0, "10.77.9.2/24");
  lab->AddDeviceAddress(1, "10.77.9.3/24");
  const auto a = lab->StartEmulator(0, {"--device", kDeviceA});
  const auto b = lab->StartEmulator(1, {"--device", kDeviceB});
  Start();
  for (const auto* log : {&a.log, &b.log}) {
    int fromShared = 0;
    for (const auto& rx : Received(*log)) fromShared += rx.from.rfind("10.77.9.1:", 0) == 0;
    EXPECT_EQ(fromShared, static_cast<int>(kSends)) << ReadText(*log);
  }
}

// A VPN tunnel (a tun device held open here, as a VPN program holds it): it cannot broadcast,
// so a search gets no broadcast pass through it and puts up no error box, and its block in the
// report says so once; a specific host is still asked through it.
TEST_F(FieldLabTest, PointToPointTunnelGetsNoBroadcastButCarriesASpecificSearch) {
  const int tun = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (tun < 0) DORIX_LAB_UNAVAILABLE("no /dev/net/tun");
  ifreq request{};
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::strncpy(request.ifr_name, "vpn0", IFNAMSIZ - 1);
  ASSERT_EQ(::ioctl(tun, TUNSETIFF, &request), 0) << std::strerror(errno);
  lab->ComputerIpCommand({"addr", "add", "10.200.0.2", "peer", "10.200.0.1", "dev", "vpn0"});
  lab->ComputerIpCommand({"link", "set", "vpn0", "up"});
  lab->StartEmulator(0, {"--device", kDeviceA});
  Start(std::make_unique<test::PumpingWaits>(0.02));
  EXPECT_TRUE(h->dialogs->errors.isEmpty()) << h->dialogs->errors.join('\n').toStdString();
  const QStringList memo = h->Get<QPlainTextEdit>("Memo")->toPlainText().split('\n');
  EXPECT_EQ(memo.count("\tNot searched by broadcast: point-to-point link"), 1);
  EXPECT_EQ(Column(col::kMac), QStringList{"00 0E 0C 01 00 01"});
  // Nothing of the broadcast search went into the tunnel.
  std::uint8_t packet[2048];
  ::fcntl(tun, F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = ::read(tun, packet, sizeof packet)) > 0;) {
    EXPECT_FALSE(n >= 28 && packet[9] == IPPROTO_UDP && (packet[22] << 8 | packet[23]) == 5051)
        << "a search request went into the tunnel";
  }

  // A sweep of the LAN sends nothing into the tunnel either: its routes do not go there.
  h->Get<QRadioButton>("RadioButton2")->click();
  Type("Edit1", "10.77.1.0");
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  int intoTunnel = 0;
  for (ssize_t n; (n = ::read(tun, packet, sizeof packet)) > 0;) {
    intoTunnel += n >= 28 && packet[9] == IPPROTO_UDP && (packet[22] << 8 | packet[23]) == 5051;
  }
  EXPECT_EQ(intoTunnel, 0) << "datagrams of the LAN sweep went into the tunnel";

  Type("Edit1", "10.200.0.1");
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  EXPECT_TRUE(h->dialogs->errors.isEmpty()) << h->dialogs->errors.join('\n').toStdString();
  // What went into the tunnel: the search request, from the tunnel's address to the device port.
  bool seen = false;
  for (ssize_t n; !seen && (n = ::read(tun, packet, sizeof packet)) > 0;) {
    if (n < 28 || packet[9] != IPPROTO_UDP) continue;  // IPv6 router talk and the like
    const Ipv4Address source(Ipv4Octets{packet[12], packet[13], packet[14], packet[15]});
    const Ipv4Address destination(Ipv4Octets{packet[16], packet[17], packet[18], packet[19]});
    const int port = packet[22] << 8 | packet[23];
    seen = source == Ipv4Address(10, 200, 0, 2) && destination == Ipv4Address(10, 200, 0, 1) && port == 5051 &&
           n == 28 + static_cast<ssize_t>(wire::kSearchRequestSize);
  }
  EXPECT_TRUE(seen);
  ::close(tun);
}

// Commissioning: a factory-fresh device in the wrong network, found, marked, given a free
// address, and an address change that would clash asked about first.
class CommissioningLabTest : public test::LabWindowTest {
 protected:
  void SetUp() override {
    test::LabWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    lab->AddDeviceAddress(0, "192.168.0.66/24");
    a = lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:66,ip=192.168.0.66,gw=192.168.0.1,broadcast", "--device",
                               "mac=00:0E:0C:01:00:02,ip=10.77.1.2,gw=10.77.1.1", "--device",
                               "mac=00:0E:0C:01:00:03,ip=10.77.1.3,gw=10.77.1.1"});
    Start();
  }
  QAction* Action(const char* name) { return h->form->findChild<QAction*>(name); }

  NetLab::Emulator a;
};

TEST_F(CommissioningLabTest, DeviceOutsideTheNetworkIsMarkedWithWhereItAnsweredAndWhatToDo) {
  const int row = RowOf("00 0E 0C 01 00 66");
  ASSERT_GT(row, 0);
  EXPECT_TRUE(Grid().Warning(col::kAddress, row));
  EXPECT_EQ(Grid().Note(col::kAddress, row),
            "Outside 10.77.1.0/24, the network of pc0: its web page cannot open from this computer. Give it an "
            "address in 10.77.1.0/24.\nAnswered on pc0 (10.77.1.1/24)");
  EXPECT_EQ(Grid().Note(col::kModelName, row), "Answered on pc0 (10.77.1.1/24)");
  const int inside = RowOf("00 0E 0C 01 00 02");
  EXPECT_FALSE(Grid().Warning(col::kAddress, inside));
  EXPECT_EQ(Grid().Note(col::kAddress, inside), "Answered on pc0 (10.77.1.1/24)");
}

TEST_F(CommissioningLabTest, FreeAddressSkipsTheComputerAndTheDevicesAndTheDeviceTakesIt) {
  ClickRowOf("00 0E 0C 01 00 66");
  Action("FillFreeAddress")->trigger();
  // .1 is the computer, .2 and .3 are listed devices.
  EXPECT_EQ(h->Edit("IP4")->text(), "4");
  EXPECT_EQ((QStringList{h->Edit("IP1")->text(), h->Edit("IP2")->text(), h->Edit("IP3")->text()}),
            (QStringList{"10", "77", "1"}));
  EXPECT_EQ(h->Edit("Mask4")->text(), "0");
  EXPECT_EQ(h->Edit("GW1")->text(), "0");     // the lab's interface has no gateway: 0.0.0.0 stays
  ASSERT_EQ(Received(a.log).size(), kSends);  // nothing sent yet

  QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
  EXPECT_EQ(h->dialogs->messages, QStringList{"Success ! Please Refresh Again After 5 Seconds !"});
  EXPECT_TRUE(h->dialogs->questions.isEmpty());
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  const int row = RowOf("00 0E 0C 01 00 66");
  EXPECT_EQ(Grid().CellText(col::kAddress, row), "10.77.1.4");
  // Inside its network now. Gateway 0.0.0.0 sent the short form, which leaves the device's own
  // gateway, and the table says what is left to do.
  // The next search says it moved, and that Alter's change is as sent (the entry named by its id).
  EXPECT_EQ(Grid().Note(col::kAddress, row).replace(QRegularExpression("entry [0-9a-f]{8}"), "entry ID"),
            "Its gateway 192.168.0.1 is outside its own network 10.77.1.0/24, so it cannot reach other networks. "
            "Give it a gateway in 10.77.1.0/24.\nAlter's change (entry ID): as sent\nMoved from 192.168.0.66\n"
            "Answered on pc0 (10.77.1.1/24)");
  EXPECT_EQ(h->Get<QPushButton>("SearchChanges")->text(), "Since the last search: 1 moved");
}

TEST_F(CommissioningLabTest, ClashingAddressIsAskedAboutAndNoSendsNothing) {
  ClickRowOf("00 0E 0C 01 00 03");
  Type("IP4", "2");
  QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
  EXPECT_EQ(h->dialogs->questions, QStringList{"10.77.1.2 is already the address of the device in row " +
                                               QString::number(RowOf("00 0E 0C 01 00 02")) +
                                               " (MAC 00 0E 0C 01 00 02). Send the change anyway?"});
  EXPECT_EQ(Received(a.log).size(), kSends);  // only the start-up search reached the devices
  EXPECT_TRUE(h->dialogs->messages.isEmpty());
  EXPECT_EQ(h->Edit("IP4")->text(), "2");  // the panel as the user left it

  Type("IP4", "1");  // the computer's own
  QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
  // Its gateway 10.77.1.1 would then be its own address too: one question says both.
  EXPECT_EQ(h->dialogs->questions.last(),
            "10.77.1.1 is already this computer's address (pc0).\nIts gateway is its own address, so it cannot reach "
            "other networks. Give it the address of its network's router, or 0.0.0.0 for none.\n\nSend the change "
            "anyway?");
  EXPECT_EQ(Received(a.log).size(), kSends);
}

// An office network as an installer meets it: the router at a low address, another host that
// answers ARP, and a new device at its factory address.
class OfficeLabTest : public test::LabWindowTest {
 protected:
  void SetUp() override {
    test::LabWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    lab->AddDeviceAddress(0, "192.168.0.66/24");
    lab->ComputerIpCommand({"route", "add", "default", "via", "10.77.1.3", "dev", "pc0", "onlink"});
    a = lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:66,ip=192.168.0.66,gw=192.168.0.1,broadcast"});
    // 10.77.1.2 (the device namespace) is a host the computer talks to: its ARP answer puts it
    // in the computer's neighbour table.
    const net::Handle s = net::OpenUdp();
    net::SendTo(s, {}, {Ipv4Address(10, 77, 1, 2), 9}, std::vector<std::uint8_t>{0});
    net::Close(s);
    ASSERT_TRUE(test::WaitFor([] {
      for (const Neighbour& n : SystemAdapterQuery()->Neighbours()) {
        if (n.ip == Ipv4Address(10, 77, 1, 2)) return true;
      }
      return false;
    }));
    Start();
  }
  QAction* Action(const char* name) { return h->form->findChild<QAction*>(name); }

  NetLab::Emulator a;
};

TEST_F(OfficeLabTest, FreeAddressSkipsTheGatewayAndTheHostsTheComputerHasSeen) {
  ClickRowOf("00 0E 0C 01 00 66");
  Action("FillFreeAddress")->trigger();
  // .1 is the computer, .2 a host in its neighbour table, .3 its gateway.
  EXPECT_EQ(
      (QStringList{h->Edit("IP1")->text(), h->Edit("IP2")->text(), h->Edit("IP3")->text(), h->Edit("IP4")->text()}),
      (QStringList{"10", "77", "1", "4"}));
  EXPECT_EQ(h->Edit("GW4")->text(), "3");     // the interface's gateway, as the device's
  ASSERT_EQ(Received(a.log).size(), kSends);  // nothing sent yet
}

TEST_F(OfficeLabTest, ChangeToTheGatewaysAddressAsksFirstNamingTheGateway) {
  ClickRowOf("00 0E 0C 01 00 66");
  Action("FillFreeAddress")->trigger();
  Type("IP4", "3");
  QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
  ASSERT_EQ(h->dialogs->questions.size(), 1);
  EXPECT_TRUE(h->dialogs->questions[0].startsWith("10.77.1.3 is already the gateway of pc0."))
      << h->dialogs->questions[0].toStdString();
  EXPECT_EQ(Received(a.log).size(), kSends);  // No: nothing sent
  Type("IP4", "2");
  QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
  EXPECT_TRUE(h->dialogs->questions.last().startsWith(
      "10.77.1.2 is already in use by a host the computer has seen at 10.77.1.2 ("))
      << h->dialogs->questions.last().toStdString();
  EXPECT_EQ(Received(a.log).size(), kSends);
}

// A device in another network, reached through a router: it answers by unicast from its own
// address, so the computer reaches it and the table does not tell the installer to move it.
TEST_F(OfficeLabTest, RoutedDeviceAnsweringFromItsOwnAddressIsNotMarkedOutside) {
  lab->AddDeviceAddress(1, "172.16.5.9/24");
  lab->ComputerIpCommand({"route", "add", "172.16.5.0/24", "via", "10.77.2.2"});
  lab->StartEmulator(1, {"--device", "mac=00:0E:0C:05:00:09,ip=172.16.5.9,gw=172.16.5.1"});
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  const int row = RowOf("00 0E 0C 05 00 09");
  ASSERT_GT(row, 0);
  EXPECT_FALSE(Grid().Warning(col::kAddress, row)) << Grid().Note(col::kAddress, row).toStdString();
  EXPECT_EQ(Grid().Note(col::kAddress, row), "New since the last search\nAnswered on pc1 (10.77.2.1/24)");
  // The factory device beside it, heard by broadcast, still is.
  EXPECT_TRUE(Grid().Warning(col::kAddress, RowOf("00 0E 0C 01 00 66")));
}

// --- many new devices at once: an address plan, applied and verified -------------------------

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Twenty new devices at their factory address 192.168.0.66, answering by broadcast from outside
// the computer's network, each silent for 2 s while it restarts after a change. One refuses a
// change, one accepts and ignores it, one takes another address, one never answers again.
TEST_F(FieldLabTest, PlanForTwentyNewDevicesSkipsTakenAddressesAndEachResultIsOnItsDevicesRow) {
  lab->AddDeviceAddress(0, "192.168.0.66/24");
  lab->ComputerIpCommand({"addr", "add", "10.77.1.25/24", "dev", "pc0"});  // the computer holds .25
  std::vector<std::string> options{"--device",
                                   "mac=00:0E:0C:0B:00:30,ip=10.77.1.30,gw=10.77.1.1"};  // listed, not planned
  std::map<QString, QString> expected;
  for (int i = 1; i <= 20; ++i) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "00:0E:0C:0A:00:%02d", i);
    std::string behaviour = ",restart=2000";
    QString result = "Confirmed";
    if (i == 3) behaviour = ",refuse", result = "Not applied";
    if (i == 7) behaviour = ",ignore", result = "Not applied";
    if (i == 11) behaviour = ",applies=10.77.1.99,restart=2000", result = "Different";
    if (i == 15) behaviour = ",restart=86400000", result = "No answer";
    options.push_back("--device");
    options.push_back(std::string("mac=") + mac + ",ip=192.168.0.66,gw=0.0.0.0,broadcast" + behaviour);
    expected[QString::fromLatin1(mac).replace(':', ' ')] = result;
  }
  const auto emulator = lab->StartEmulator(0, options);
  Start();
  ASSERT_EQ(Column(col::kMac).size(), 21) << ReadText(emulator.log);

  // Every device but the one at .30, by the keyboard's Ctrl+A and a Ctrl+click.
  auto* grid = h->Get<StringGridView>("StringGrid");
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  const int listed = RowOf("00 0E 0C 0B 00 30");
  ASSERT_GT(listed, 0);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    grid->visualRect(grid->model()->index(listed - 1, col::kAddress - 1)).center());

  std::map<QString, QString> results;  // by MAC
  std::map<QString, QString> planned;  // new address by MAC
  QString summary;
  QStringList problems;
  QTimer::singleShot(0, [&] {
    auto* dialog = h->form->findChild<AssignDialog*>();
    if (!dialog) {
      problems << "no dialog";
      return;
    }
    dialog->findChild<QLineEdit*>("FirstAddress")->setText("10.77.1.20");
    dialog->findChild<QLineEdit*>("FirstTerminalId")->setText("100");
    dialog->findChild<QLineEdit*>("RestartWait")->setText("2");
    // The lab's interfaces have no gateway: none is offered, and each device keeps its own.
    if (!dialog->findChild<QLineEdit*>("Gateway")->text().isEmpty()) problems << "gateway default";
    // Nothing went out while the fields were edited.
    for (const Rx& r : Received(emulator.log)) {
      if (ReadAlterRequest(FromHex(r.hex))) problems << "a change before Apply";
    }
    auto* plan = dialog->findChild<QTableView*>("Plan");
    const auto cell = [&](int r, int c) { return plan->model()->index(r, c).data().toString(); };
    for (int r = 0; r < plan->model()->rowCount(); ++r) planned[cell(r, 0)] = cell(r, 3);
    dialog->findChild<QPushButton*>("Apply")->click();
    for (int r = 0; r < plan->model()->rowCount(); ++r) results[cell(r, 0)] = cell(r, 5);
    summary = dialog->findChild<QLabel*>("PlanStatus")->text();
    dialog->findChild<QPushButton*>("Close")->click();
  });
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();

  // The computer's .25 and the listed device's .30 are skipped: 20 addresses from .20 to .41.
  ASSERT_EQ(planned.size(), 20u);
  std::set<QString> addresses;
  for (const auto& [mac, address] : planned) addresses.insert(address);
  EXPECT_EQ(addresses.size(), 20u);
  EXPECT_FALSE(addresses.contains("10.77.1.25"));
  EXPECT_FALSE(addresses.contains("10.77.1.30"));
  EXPECT_TRUE(addresses.contains("10.77.1.20") && addresses.contains("10.77.1.41"));
  for (const auto& [mac, result] : expected) {
    if (result == "Different") {
      EXPECT_EQ(results[mac], "Different: address 10.77.1.99 (planned " + planned[mac] + ")") << mac.toStdString();
    } else {
      EXPECT_EQ(results[mac], result) << mac.toStdString();
    }
  }
  EXPECT_EQ(summary, "16 confirmed, 2 not applied, 1 different, 1 no answer, in 3 rounds");

  // The emulator heard exactly the planned changes, each from both of the computer's addresses
  // on that link: every device's in the first round, then again, twice, for the refuser, the one
  // that ignores its change and the one that never came back.
  std::map<QString, std::set<std::string>> changes;  // by MAC: "address terminal-ID"
  int heard = 0;
  for (const Rx& r : Received(emulator.log)) {
    const auto change = ReadAlterRequest(FromHex(r.hex));
    if (!change) continue;
    ++heard;
    ASSERT_TRUE(change->full);
    changes[QString::fromStdString(change->mac.Text())].insert(Ipv4Address(change->address).Text() + " " +
                                                               std::to_string(change->full->terminalId));
  }
  EXPECT_EQ(heard, 2 * (20 + 3 + 3));
  ASSERT_EQ(changes.size(), 20u);
  for (const auto& [mac, seen] : changes) {
    ASSERT_EQ(seen.size(), 1u) << mac.toStdString();
    EXPECT_EQ(QString::fromStdString(*seen.begin()).section(' ', 0, 0), planned[mac]) << mac.toStdString();
  }
  // The main table is as a search after the restart leaves it: the confirmed at their new
  // addresses, the one that never came back missing.
  EXPECT_EQ(Column(col::kMac).size(), 20)
      << Column(col::kMac).join(", ").toStdString() << " / " << Column(col::kAddress).join(", ").toStdString();
  EXPECT_EQ(RowOf("00 0E 0C 0A 00 15"), -1);
}

// --- the sweep follows the computer's routes ---------------------------------------------------

// A /24 where only the device namespace (.2) exists, swept with two interfaces up: each host is
// asked by pc0 alone, whose network it is; the requests for absent hosts wait for address
// resolutions that never come, and a full send queue is waited out, never reported.
TEST_F(FieldLabTest, SweepOfAMostlyEmptyNetworkAsksEveryHostByItsRouteAndShowsNoBox) {
  lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:02,ip=10.77.1.2"});
  lab->StartEmulator(1, {"--device", kDeviceB});
  Start(std::make_unique<test::PumpingWaits>(0.02));
  h->endpoint->sent.clear();
  h->Get<QRadioButton>("RadioButton2")->click();
  Type("Edit1", "10.77.1.0");
  h->Get<QPushButton>("IPRefresh")->click();
  EXPECT_TRUE(h->dialogs->errors.isEmpty()) << h->dialogs->errors.join('\n').toStdString();
  std::map<Ipv4Address, int> askedByPc0;
  for (const auto& s : h->endpoint->sent) {
    if (s.to == Ipv4Address(10, 77, 1, 1)) continue;  // the computer itself
    EXPECT_EQ(s.from, Ipv4Address(10, 77, 1, 1)) << s.to.Text() << " asked from " << s.from.Text();
    ++askedByPc0[s.to];
  }
  // Hosts 2 to 255, each asked and then once more but the one that answered.
  EXPECT_EQ(askedByPc0.size(), 254u);
  EXPECT_EQ(askedByPc0[Ipv4Address(10, 77, 1, 2)], 1);
  EXPECT_EQ(askedByPc0[Ipv4Address(10, 77, 1, 200)], 2);
  EXPECT_EQ(Column(col::kMac), QStringList{"00 0E 0C 01 00 02"});
}

// A network behind a router on pc0: each of its hosts is asked through pc0 only, and the device
// there is listed.
TEST_F(FieldLabTest, SweepOfANetworkBehindARouterAsksThroughItsInterfaceOnly) {
  lab->AddDeviceAddress(0, "10.99.0.5/24");  // the device namespace routes for 10.99.0.0/24
  lab->ComputerIpCommand({"route", "add", "10.99.0.0/24", "via", "10.77.1.2", "dev", "pc0"});
  lab->StartEmulator(0, {"--device", "mac=00:0E:0C:09:00:05,ip=10.99.0.5,gw=10.99.0.1"});
  Start(std::make_unique<test::PumpingWaits>(0.02));
  h->endpoint->sent.clear();
  h->Get<QRadioButton>("RadioButton2")->click();
  Type("Edit1", "10.99.0.0");
  h->Get<QPushButton>("IPRefresh")->click();
  EXPECT_TRUE(h->dialogs->errors.isEmpty()) << h->dialogs->errors.join('\n').toStdString();
  std::set<Ipv4Address> asked;
  for (const auto& s : h->endpoint->sent) {
    EXPECT_EQ(s.from, Ipv4Address(10, 77, 1, 1)) << s.to.Text();
    asked.insert(s.to);
  }
  EXPECT_EQ(asked.size(), 255u);
  EXPECT_EQ(Column(col::kMac), QStringList{"00 0E 0C 09 00 05"});
}

// --- the plan on untidy sites ----------------------------------------------------------------

// What a plan run left: each row's result by MAC, the status line, and what went wrong in the
// dialog's script.
struct PlanOutcome {
  std::map<QString, QString> results;
  std::map<QString, QString> planned;
  QString summary;
  QStringList problems;
};

class PlanLabTest : public test::LabWindowTest {
 protected:
  // Every listed device selected, the dialog opened by its command, `fill` sets the fields, Apply
  // runs (Stop is clicked at the pump `stopAtPump` when given), and the dialog closes.
  PlanOutcome RunPlan(const std::function<void(AssignDialog*)>& fill, int stopAtPump = -1,
                      const std::function<void(AssignDialog*)>& afterApply = {}) {
    PlanOutcome out;
    auto* grid = h->Get<StringGridView>("StringGrid");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    QTimer::singleShot(0, [&] {
      auto* dialog = h->form->findChild<AssignDialog*>();
      if (!dialog) {
        out.problems << "no dialog";
        return;
      }
      fill(dialog);
      auto* plan = dialog->findChild<QTableView*>("Plan");
      const auto cell = [&](int r, int c) { return plan->model()->index(r, c).data().toString(); };
      for (int r = 0; r < plan->model()->rowCount(); ++r) out.planned[cell(r, 0)] = cell(r, 3);
      if (stopAtPump >= 0) {
        auto* stop = dialog->findChild<QPushButton*>("Stop");
        waits->onPump = [stop, stopAtPump](int pump) {
          if (pump == stopAtPump) stop->click();
        };
      }
      dialog->findChild<QPushButton*>("Apply")->click();
      for (int r = 0; r < plan->model()->rowCount(); ++r) out.results[cell(r, 0)] = cell(r, 5);
      out.summary = dialog->findChild<QLabel*>("PlanStatus")->text();
      if (afterApply) afterApply(dialog);
      dialog->findChild<QPushButton*>("Close")->click();
    });
    auto* assign = h->form->findChild<QAction*>("AssignAddresses");
    if (!assign->isEnabled()) out.problems << "Assign addresses disabled";
    assign->trigger();
    QCoreApplication::processEvents();  // the script has run, whatever came of it
    return out;
  }
  void Start() {
    auto w = std::make_unique<test::PumpingWaits>(1.0);  // real time: the devices restart on it
    waits = w.get();
    test::LabWindowTest::Start(std::move(w));
  }
  static void Fields(AssignDialog* d, const QString& first, const QString& gateway, const QString& restartWait) {
    d->findChild<QLineEdit*>("FirstAddress")->setText(first);
    d->findChild<QLineEdit*>("Gateway")->setText(gateway);
    d->findChild<QLineEdit*>("RestartWait")->setText(restartWait);
  }

  test::PumpingWaits* waits = nullptr;
};

// A host that never talked to the computer: the device namespace's own address 10.77.1.2 is in
// no list and no neighbour table, but it answers when its address is resolved. Alter, the plan
// and the free address all find it before anything is sent.
class StrangerLabTest : public PlanLabTest {
 protected:
  void SetUp() override {
    PlanLabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    lab->AddDeviceAddress(0, "192.168.0.66/24");
    a = lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:66,ip=192.168.0.66,broadcast,restart=300"});
    Start();
    ASSERT_EQ(Column(col::kMac), QStringList{"00 0E 0C 01 00 66"});
  }
  NetLab::Emulator a;
};

// The window closed while the plan waits for the devices to restart, in real time: the window
// says why it waits (it asks whether to stop the plan), the restart wait counts on beneath the
// question, and Yes, given two seconds later, stops the plan and closes the dialog and then the
// window. The devices took the change sent before.
class CloseDuringApplyLabTest : public PlanLabTest {};

TEST_F(CloseDuringApplyLabTest, TheRestartWaitCountsOnBeneathTheQuestionAndYesClosesTheWindow) {
  lab->AddDeviceAddress(0, "192.168.0.66/24");
  const auto emulator =
      lab->StartEmulator(0, {"--device", "mac=00:0E:0C:0D:00:01,ip=192.168.0.66,broadcast,restart=1000", "--device",
                             "mac=00:0E:0C:0D:00:02,ip=192.168.0.66,broadcast,restart=1000"});
  Start();
  ASSERT_EQ(Column(col::kMac).size(), 2) << ReadText(emulator.log);
  h->dialogs->answerLater = true;
  QStringList whileAsked;  // the status line at each pump while the question is open
  QElapsedTimer asked;
  bool closedAtOnce = false;
  const PlanOutcome o = RunPlan([&](AssignDialog* d) {
    Fields(d, "10.77.1.120", "", "5");
    auto* status = d->findChild<QLabel*>("PlanStatus");
    waits->onPump = [&, status](int) {
      if (!asked.isValid() && status->text().startsWith("Restarting: 4 s")) {
        h->form->close();  // as the window's close box does: no modal dialog blocks it
        closedAtOnce = !h->form->isVisible();
        asked.start();
      } else if (asked.isValid() && !h->dialogs->pending.empty()) {
        if (whileAsked.isEmpty() || whileAsked.back() != status->text()) whileAsked << status->text();
        if (asked.elapsed() >= 2000) h->dialogs->Answer(true);
      }
    };
  });
  waits->onPump = nullptr;
  ASSERT_TRUE(o.problems.isEmpty()) << o.problems.join("; ").toStdString();
  EXPECT_FALSE(closedAtOnce);
  EXPECT_EQ(h->dialogs->questions, QStringList{"The plan is being applied. Stop and close?"});
  // The countdown went on while the question was open: 4 s, then 3 s and 2 s at least.
  EXPECT_GE(whileAsked.filter(QRegularExpression("^Restarting: \\d s$")).size(), 2)
      << whileAsked.join(" | ").toStdString();
  QCoreApplication::processEvents();
  EXPECT_FALSE(h->form->isVisible());  // closed once the plan stopped
  for (const auto& [mac, result] : o.results) EXPECT_EQ(result, "Not verified") << mac.toStdString();
  std::set<std::string> changed;  // each device's change was sent before the close
  for (const Rx& r : Received(emulator.log)) {
    if (const auto change = ReadAlterRequest(FromHex(r.hex))) changed.insert(change->mac.Text());
  }
  EXPECT_EQ(changed, (std::set<std::string>{"00 0E 0C 0D 00 01", "00 0E 0C 0D 00 02"}));
}

TEST_F(StrangerLabTest, TheFreeAddressPassesOverIt) {
  ClickRowOf("00 0E 0C 01 00 66");
  h->form->findChild<QAction*>("FillFreeAddress")->trigger();
  // .1 is the computer, .2 the stranger.
  EXPECT_EQ(h->Edit("IP4")->text(), "3");
  EXPECT_TRUE(h->dialogs->messages.isEmpty()) << h->dialogs->messages.join("; ").toStdString();
}

TEST_F(StrangerLabTest, AlterAsksNamingItsMacAndNoSendsNothing) {
  ClickRowOf("00 0E 0C 01 00 66");
  for (const auto& [field, text] : {std::pair{"IP1", "10"}, {"IP2", "77"}, {"IP3", "1"}, {"IP4", "2"}})
    Type(field, text);
  const std::size_t changes = Changes(a.log);
  QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
  ASSERT_EQ(h->dialogs->questions.size(), 1);
  EXPECT_TRUE(h->dialogs->questions[0].startsWith("10.77.1.2 is answered by another host, "))
      << h->dialogs->questions[0].toStdString();
  EXPECT_TRUE(h->dialogs->questions[0].endsWith(": give it to 00 0E 0C 01 00 66 anyway?"))
      << h->dialogs->questions[0].toStdString();
  EXPECT_EQ(Changes(a.log), changes);  // No: nothing sent
}

// The dialog's map shows the address as planned until Apply asks the link, then as the host's.
TEST_F(StrangerLabTest, APlanLeavesItsRowUnplannedAndSendsNothingThere) {
  const std::size_t changes = Changes(a.log);
  const auto cell = [](AssignDialog* d) {
    return test::MapCellShown(d->findChild<QTableView*>("NetworkMapGrid"), "10.77.1.2"_ip);
  };
  test::ShownCell before, after;
  const PlanOutcome o = RunPlan(
      [&](AssignDialog* d) {
        Fields(d, "10.77.1.2", "", "0");
        before = cell(d);
      },
      -1, [&](AssignDialog* d) { after = cell(d); });
  ASSERT_TRUE(o.problems.isEmpty()) << o.problems.join("; ").toStdString();
  EXPECT_TRUE(o.results.at("00 0E 0C 01 00 66").startsWith("Not planned: 10.77.1.2 is answered by another host, "))
      << o.results.at("00 0E 0C 01 00 66").toStdString();
  EXPECT_EQ(Changes(a.log), changes);
  EXPECT_EQ(before.said, "10.77.1.2: planned for 00 0E 0C 01 00 66, now at 192.168.0.66");
  EXPECT_EQ(before.painted, CellKind::Planned);
  EXPECT_TRUE(after.said.startsWith("10.77.1.2: a host the computer has seen (")) << after.said.toStdString();
  EXPECT_EQ(after.painted, CellKind::Host);
}

// Devices already in the network, renumbered with the gateway field left empty: each keeps its
// gateway. One answers the first search after its change with its old settings, and is judged
// by its later answer. Two devices with one MAC are asked about before Apply, both take the
// change, and their row says that the MAC answered twice.
TEST_F(PlanLabTest, EmptyGatewayKeepsEachOneTheLatestAnswerDecidesAndTwinsAreNeverConfirmed) {
  const auto emulator =
      lab->StartEmulator(0, {"--device", "mac=00:0E:0C:0D:00:01,ip=10.77.1.50,gw=10.77.1.254,lag", "--device",
                             "mac=00:0E:0C:0D:00:02,ip=10.77.1.51,gw=10.77.1.254", "--device",
                             "mac=00:0E:0C:0D:00:03,model=TWIN-A,ip=10.77.1.52,gw=10.77.1.254", "--device",
                             "mac=00:0E:0C:0D:00:03,model=TWIN-B,ip=10.77.1.53,gw=10.77.1.254"});
  Start();
  ASSERT_EQ(Column(col::kMac).size(), 3) << Column(col::kMac).join(", ").toStdString();
  h->dialogs->answerYes = true;
  const PlanOutcome o = RunPlan([](AssignDialog* d) { Fields(d, "10.77.1.60", "", "0"); });
  ASSERT_TRUE(o.problems.isEmpty()) << o.problems.join("; ").toStdString();
  ASSERT_EQ(h->dialogs->questions.size(), 1);
  EXPECT_TRUE(h->dialogs->questions[0].startsWith("00 0E 0C 0D 00 03: This MAC address also answered from"))
      << h->dialogs->questions[0].toStdString();
  EXPECT_EQ(o.results.at("00 0E 0C 0D 00 01"), "Confirmed");
  EXPECT_EQ(o.results.at("00 0E 0C 0D 00 02"), "Confirmed");
  EXPECT_TRUE(o.results.at("00 0E 0C 0D 00 03").startsWith("Answered twice:"))
      << o.results.at("00 0E 0C 0D 00 03").toStdString();
  // Every change carried the device's own gateway, and the table shows it kept.
  for (const Rx& r : Received(emulator.log)) {
    const auto change = ReadAlterRequest(FromHex(r.hex));
    if (!change) continue;
    ASSERT_TRUE(change->full);
    EXPECT_EQ(change->full->gateway, Ipv4Address(10, 77, 1, 254));
  }
  const int row = RowOf("00 0E 0C 0D 00 01");
  ASSERT_GT(row, 0);
  EXPECT_EQ(Grid().CellText(col::kAddress, row), "10.77.1.60");
  EXPECT_EQ(Grid().CellText(col::kGateway, row), "10.77.1.254");
  EXPECT_FALSE(Grid().Warning(col::kMac, row))
      << Grid().Note(col::kMac, row).toStdString();  // no false "also answered from"
}

// Renumbering three listed devices one place up, stopped after the first change: the plan gave
// none an address another had, so no two devices share one, and the table, kept, says its rows
// are from before the change.
TEST_F(PlanLabTest, StopMidSendLeavesNoTwoDevicesOnOneAddress) {
  lab->StartEmulator(0, {"--device", "mac=00:0E:0C:0E:00:01,ip=10.77.1.50,restart=500", "--device",
                         "mac=00:0E:0C:0E:00:02,ip=10.77.1.51,restart=500", "--device",
                         "mac=00:0E:0C:0E:00:03,ip=10.77.1.52,restart=500"});
  Start();
  ASSERT_EQ(Column(col::kMac).size(), 3);
  const PlanOutcome o = RunPlan([](AssignDialog* d) { Fields(d, "10.77.1.51", "", "2"); }, 1);
  ASSERT_TRUE(o.problems.isEmpty()) << o.problems.join("; ").toStdString();
  EXPECT_EQ(o.planned.at("00 0E 0C 0E 00 01"), "10.77.1.53");  // .51 and .52 are the others'
  EXPECT_EQ(o.results.at("00 0E 0C 0E 00 01"), "Not verified");
  EXPECT_EQ(o.results.at("00 0E 0C 0E 00 02"), "Not sent: Stop came before its change went out.");
  EXPECT_EQ(Column(col::kMac).size(), 3);  // never an empty table without a word
  const int row = RowOf("00 0E 0C 0E 00 01");
  EXPECT_TRUE(Grid().Note(col::kAddress, row).startsWith("A change was sent to this device"))
      << Grid().Note(col::kAddress, row).toStdString();
  QTest::qWait(700);  // the one device that changed has restarted
  h->Get<QPushButton>("IPRefresh")->click();
  const QStringList addresses = Column(col::kAddress);
  EXPECT_EQ(QSet<QString>(addresses.begin(), addresses.end()).size(), 3) << addresses.join(", ").toStdString();
  EXPECT_TRUE(addresses.contains("10.77.1.53"));
}

// Two devices with one MAC and one model, at two addresses: asked about before Apply, both take
// the change and answer from the new address alike. Their row says so, and the table keeps the
// MAC's amber note after the plan and at the next search, while both still answer.
TEST_F(PlanLabTest, TwinsThatBothTakeTheChangeAreConfirmedAsTwoAndStayMarked) {
  lab->StartEmulator(0, {"--device", "mac=00:0E:0C:0D:00:04,model=TWIN,ip=10.77.1.54,gw=10.77.1.254", "--device",
                         "mac=00:0E:0C:0D:00:04,model=TWIN,ip=10.77.1.55,gw=10.77.1.254", "--device",
                         "mac=00:0E:0C:0D:00:05,ip=10.77.1.56,gw=10.77.1.254"});
  Start();
  ASSERT_EQ(Column(col::kMac).size(), 2) << Column(col::kMac).join(", ").toStdString();
  h->dialogs->answerYes = true;
  const PlanOutcome o = RunPlan([](AssignDialog* d) { Fields(d, "10.77.1.61", "", "0"); });
  ASSERT_TRUE(o.problems.isEmpty()) << o.problems.join("; ").toStdString();
  ASSERT_EQ(h->dialogs->questions.size(), 1);
  const QString twin = "00 0E 0C 0D 00 04";
  const QString address = o.planned.at(twin);
  EXPECT_EQ(o.results.at(twin), "Confirmed, but two devices answer as " + twin + ": both now hold " + address);
  EXPECT_EQ(o.results.at("00 0E 0C 0D 00 05"), "Confirmed");
  EXPECT_TRUE(o.summary.startsWith("1 confirmed, 1 confirmed on two devices with one MAC")) << o.summary.toStdString();
  for (const bool refreshed : {false, true}) {
    if (refreshed) h->Get<QPushButton>("IPRefresh")->click();
    const int row = RowOf(twin);
    ASSERT_GT(row, 0);
    EXPECT_EQ(Grid().CellText(col::kAddress, row), address);
    EXPECT_TRUE(Grid().Warning(col::kMac, row)) << "refreshed " << refreshed;
    EXPECT_TRUE(Grid()
                    .Note(col::kMac, row)
                    .startsWith("This MAC address answered from " + address + " more often than one device does"))
        << Grid().Note(col::kMac, row).toStdString();
    EXPECT_FALSE(Grid().Warning(col::kMac, RowOf("00 0E 0C 0D 00 05")));
  }
}

// A selection over the lab's two networks: each device is planned from the free addresses of the
// network that heard it, the status line names both, and both are confirmed there.
TEST_F(PlanLabTest, ASelectionOverTwoNetworksIsPlannedAndConfirmedInEach) {
  lab->StartEmulator(0, {"--device", "mac=00:0E:0C:11:00:01,ip=10.77.1.50"});
  lab->StartEmulator(1, {"--device", "mac=00:0E:0C:11:00:02,ip=10.77.2.50"});
  Start();
  ASSERT_EQ(Column(col::kMac).size(), 2);
  QString before;  // the status line before Apply
  const PlanOutcome o = RunPlan([&](AssignDialog* d) {
    Fields(d, "10.77.1.60", "", "0");
    before = d->findChild<QLabel*>("PlanStatus")->text();
  });
  ASSERT_TRUE(o.problems.isEmpty()) << o.problems.join("; ").toStdString();
  const QString second = o.planned.at("00 0E 0C 11 00 02");
  EXPECT_EQ(o.planned.at("00 0E 0C 11 00 01"), "10.77.1.60");
  EXPECT_TRUE(second.startsWith("10.77.2.")) << second.toStdString();
  EXPECT_EQ(before, "2 devices: 1 in 10.77.1.0/24, 10.77.1.60; 1 in 10.77.2.0/24, " + second +
                        ". Nothing is sent until Apply.");
  EXPECT_EQ(o.results.at("00 0E 0C 11 00 01"), "Confirmed");
  EXPECT_EQ(o.results.at("00 0E 0C 11 00 02"), "Confirmed");
  EXPECT_EQ(Grid().CellText(col::kAddress, RowOf("00 0E 0C 11 00 02")), second);
}

// Stop during the second round's restart wait: the device that kept its settings in round 1
// was sent its change again in round 2 and not checked since. It reads "Not verified", not what
// round 1's check heard, and its row in the table says it is from before the change.
TEST_F(PlanLabTest, StopInTheSecondRoundLeavesItsChangesNotVerified) {
  lab->StartEmulator(
      0, {"--device", "mac=00:0E:0C:10:00:01,ip=10.77.1.50,ignore", "--device", "mac=00:0E:0C:10:00:02,ip=10.77.1.51"});
  Start();
  ASSERT_EQ(Column(col::kMac).size(), 2);
  QStringList seen;  // what the status line said as Stop was clicked
  const PlanOutcome o = RunPlan([&](AssignDialog* d) {
    Fields(d, "10.77.1.60", "", "2");
    auto* status = d->findChild<QLabel*>("PlanStatus");
    auto* stop = d->findChild<QPushButton*>("Stop");
    auto round2 = std::make_shared<bool>(false);
    waits->onPump = [status, stop, round2, &seen](int) {
      *round2 = *round2 || status->text().startsWith("Round 2");
      if (*round2 && status->text().startsWith("Restarting") && stop->isEnabled() && seen.isEmpty()) {
        seen << status->text();
        stop->click();
      }
    };
  });
  waits->onPump = nullptr;
  ASSERT_TRUE(o.problems.isEmpty()) << o.problems.join("; ").toStdString();
  ASSERT_EQ(seen.size(), 1) << "Stop was never clicked in round 2";
  EXPECT_EQ(o.results.at("00 0E 0C 10 00 01"), "Not verified");
  EXPECT_EQ(o.results.at("00 0E 0C 10 00 02"), "Confirmed");
  EXPECT_EQ(o.summary, "1 confirmed, 1 not verified, in 2 rounds");
  const int row = RowOf("00 0E 0C 10 00 01");
  ASSERT_GT(row, 0);
  EXPECT_EQ(Grid().CellText(col::kAddress, row), "10.77.1.50");
  EXPECT_TRUE(
      Grid().Note(col::kAddress, row).startsWith("A change was sent to this device: this row is from before it."))
      << Grid().Note(col::kAddress, row).toStdString();
  EXPECT_TRUE(Grid().Warning(col::kAddress, row));
}

// A lossy link: changes and answers get lost (10 % each way, over several seeds). The devices
// that missed their change get it again, and after the rounds every device is confirmed, or all
// but one at worst.
TEST_F(PlanLabTest, OnALossyLinkTheRoundsConfirmNearlyEveryDevice) {
  lab->AddDeviceAddress(0, "192.168.0.66/24");
  Start();
  int worst = 20, total = 0;
  const std::vector<int> seeds = {3, 11};
  for (const int seed : seeds) {
    std::vector<std::string> options{"--loss", "10", "--seed", std::to_string(seed)};
    for (int i = 1; i <= 20; ++i) {
      char mac[18];
      std::snprintf(mac, sizeof mac, "00:0E:0C:0F:%02X:%02X", seed, i);
      options.push_back("--device");
      options.push_back(std::string("mac=") + mac + ",ip=192.168.0.66,broadcast,restart=500");
    }
    const auto emulator = lab->StartEmulator(0, options);
    // Refresh until all twenty are listed: the plan is for the devices the table shows.
    for (int tries = 0; tries == 0 || (tries < 5 && Column(col::kMac).size() < 20); ++tries) {
      h->Get<QPushButton>("IPRefresh")->click();
    }
    ASSERT_EQ(Column(col::kMac).size(), 20) << "seed " << seed;
    const PlanOutcome o = RunPlan([](AssignDialog* d) { Fields(d, "10.77.1.100", "", "1"); });
    ASSERT_TRUE(o.problems.isEmpty()) << o.problems.join("; ").toStdString();
    int confirmed = 0;
    for (const auto& [mac, result] : o.results) confirmed += result == "Confirmed";
    worst = std::min(worst, confirmed);
    total += confirmed;
    std::printf("seed %d: %d of 20 confirmed: %s (%zu rows, %lld questions, %lld errors %s)\n", seed, confirmed,
                o.summary.toStdString().c_str(), o.results.size(), static_cast<long long>(h->dialogs->questions.size()),
                static_cast<long long>(h->dialogs->errors.size()), h->dialogs->errors.join("|").toStdString().c_str());
    lab->Stop(emulator.pid);
  }
  EXPECT_GE(worst, 19) << "worst " << worst << " of 20, mean " << total / static_cast<double>(seeds.size());
}

}  // namespace
}  // namespace dorix
