// The watch in the lab, with the real endpoint and emulated devices plugged in (an emulator
// started behind a subnet) and unplugged (stopped): the window's watch and its Identify, and
// `dorix watch --json` as the service runs it, with its metrics read back by a strict reader of
// the format and its site's last-seen values; and the misses of a lossy link, which call nothing
// gone.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <set>

#include "app/EventsDialog.h"
#include "app/IdentifyDialog.h"
#include "site/SiteFile.h"
#include "tests/Exposition.h"
#include "tests/LabDevices.h"
#include "tests/LabDisplay.h"
#include "tests/LabWindow.h"

namespace dorix {
namespace {

using lab::NetLab;
using test::kDeviceA;
using test::kDeviceB;
using test::kDeviceC;
using test::ReadText;
using test::Received;

const QString kMacA = "00 0E 0C 01 00 01";
const QString kMacB = "00 0E 0C 02 00 01";
const QString kMacC = "00 0E 0C 01 00 03";

// A watch second of 100 ms: the interval 2 s of the field passes in 200 ms, and Identify watches
// every 200 ms.
constexpr WatchTimes kLabTimes{100, 200, 120000, 60000};

class WatchLabTest : public test::LabWindowTest {
 protected:
  // The searches the window made, as the emulator behind subnet 0 heard them.
  int Searches() const { return static_cast<int>(Received(a.log).size() / 3); }
  // Polls the window until `done` holds, handling its events; false when the time is up.
  bool Until(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QTest::qWait(20);
    }
    return true;
  }
  void StartWatching() {
    h->form->SetWatchTimes(kLabTimes);
    auto* box = h->Get<QCheckBox>("Watch");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    ASSERT_TRUE(box->isChecked());
  }

  NetLab::Emulator a;
};

TEST_F(WatchLabTest, TheWindowListsAPluggedDeviceAtTheEndAndDropsAnUnpluggedOneAfterThreeMisses) {
  a = lab->StartEmulator(0, {"--device", kDeviceA, "--device", kDeviceC});
  Start();
  ASSERT_EQ(Column(col::kMac), (QStringList{kMacA, kMacC}));
  ClickRowOf(kMacC);
  Type("SIP1", "10.77.1.99");
  StartWatching();

  const auto b = lab->StartEmulator(1, {"--device", kDeviceB});
  ASSERT_TRUE(Until([&] { return Column(col::kMac).size() == 3; }));
  EXPECT_EQ(Column(col::kMac), (QStringList{kMacA, kMacC, kMacB})) << "the new device at the end";
  const int pluggedAt = Searches();

  lab->Stop(b.pid);
  ASSERT_TRUE(Until([&] { return Column(col::kMac).size() == 2; }));
  EXPECT_GE(Searches() - pluggedAt, 3) << "gone only after three searches missed it";
  EXPECT_EQ(h->Get<QPushButton>("SearchChanges")->text(), "Since the last search: 1 gone");
  // What the user had stays: the selected device, the current cell, the typed field.
  EXPECT_EQ(Grid().CellText(col::kMac, Grid().Row()), kMacC);
  EXPECT_EQ(h->Edit("MacS")->text(), kMacC);
  EXPECT_EQ(h->Edit("SIP1")->text(), "10.77.1.99");

  h->form->findChild<QAction*>("Events")->trigger();
  auto* events = h->form->findChild<EventsDialog*>();
  ASSERT_NE(events, nullptr);
  auto* table = events->findChild<QTableView*>("EventsTable");
  ASSERT_EQ(table->model()->rowCount(), 2);
  EXPECT_EQ(table->model()->index(0, eventcol::kEvent).data().toString(), "Appeared");
  EXPECT_EQ(table->model()->index(0, eventcol::kMac).data().toString(), kMacB);
  EXPECT_EQ(table->model()->index(0, eventcol::kAddress).data().toString(), "10.77.2.21");
  EXPECT_TRUE(table->model()->index(1, eventcol::kEvent).data().toString().startsWith("Gone, last seen "));
  EXPECT_EQ(table->model()->index(1, eventcol::kMac).data().toString(), kMacB);
}

// 200 devices, each request missed and each answer lost with 10 % probability: some searches
// miss a device, which keeps its row and says so; none is called gone.
TEST_F(WatchLabTest, OnALossyLinkMissedDevicesKeepTheirRowsAndNoneIsGone) {
  a = lab->StartEmulator(0, {"--count", "200", "--first", "10.77.1.10", "--mac-prefix", "02:00:01", "--loss", "10",
                             "--seed", "11", "--max-seconds", "0"});
  Start();
  StartWatching();
  h->Get<QSpinBox>("WatchInterval")->setValue(2);
  const int first = Searches();
  ASSERT_TRUE(Until([&] { return Searches() >= first + 2 && Grid().DeviceRowCount() == 200; }));
  int missedSeen = 0, fewest = 200;
  std::set<QString> everListed;
  const int from = Searches();
  while (Searches() < from + 20) {
    ASSERT_TRUE(Until([&, n = Searches()] { return Searches() > n; }));
    QTest::qWait(30);  // the search shown
    fewest = std::min(fewest, Grid().DeviceRowCount());
    for (const int r : Grid().DeviceRows()) {
      missedSeen += Grid().Note(col::kMac, r).contains("Not heard by the last");
      everListed.insert(Grid().CellText(col::kMac, r));
    }
  }
  EXPECT_EQ(fewest, 200) << "a device missed by fewer than three searches in a row lost its row";
  EXPECT_GT(missedSeen, 0) << "no search missed a device: the link was not lossy";
  EXPECT_EQ(everListed.size(), 200u);
  EXPECT_FALSE(h->Get<QPushButton>("SearchChanges")->text().contains("gone"));
}

TEST_F(WatchLabTest, IdentifySelectsTheOneDevicePluggedInAndNamesTwoPluggedAtOnce) {
  a = lab->StartEmulator(0, {"--device", kDeviceA, "--device", kDeviceC});
  Start();
  h->form->SetWatchTimes(kLabTimes);
  const auto identify = [&] {
    QTest::qWait(20);
    h->form->findChild<QAction*>("Identify")->trigger();
    for (auto* d : h->form->findChildren<IdentifyDialog*>()) {
      if (d->isVisible() && d->Watching()) return d;
    }
    return static_cast<IdentifyDialog*>(nullptr);
  };
  IdentifyDialog* d = identify();
  ASSERT_NE(d, nullptr);
  const int started = Searches();
  ASSERT_TRUE(Until([&] { return Searches() >= started + 2; }));
  const auto b = lab->StartEmulator(1, {"--device", kDeviceB});
  ASSERT_TRUE(Until([&] { return !d->Watching(); }));
  EXPECT_EQ(d->findChild<QLabel*>("IdentifyText")->text(), "Plugged in: " + kMacB + " at 10.77.2.21 (DORIX-200).");
  EXPECT_EQ(Grid().CellText(col::kMac, Grid().Row()), kMacB);
  EXPECT_EQ(h->Edit("MacS")->text(), kMacB);
  d->findChild<QPushButton*>("IdentifyClose")->click();
  lab->Stop(b.pid);

  // Two at once: one emulator with two devices.
  d = identify();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(Until([&] { return Column(col::kMac).size() == 2; })) << "the unplugged device is gone first";
  const int again = Searches();
  ASSERT_TRUE(Until([&] { return Searches() >= again + 1; }));
  ASSERT_TRUE(d->Watching()) << d->findChild<QLabel*>("IdentifyText")->text().toStdString();
  lab->StartEmulator(
      1, {"--device", "mac=00:0E:0C:02:00:07,ip=10.77.2.27", "--device", "mac=00:0E:0C:02:00:08,ip=10.77.2.28"});
  ASSERT_TRUE(Until([&] { return !d->Watching(); }));
  const QString text = d->findChild<QLabel*>("IdentifyText")->text();
  EXPECT_TRUE(text.startsWith("2 devices came or went at once:")) << text.toStdString();
  EXPECT_TRUE(text.contains("00 0E 0C 02 00 07 at 10.77.2.27")) << text.toStdString();
  EXPECT_TRUE(text.contains("00 0E 0C 02 00 08 at 10.77.2.28")) << text.toStdString();
}

// `dorix watch` as the service runs it: started, devices plugged and unplugged, SIGTERM.
class WatchCliLabTest : public test::LabTest {
 protected:
  pid_t Watch(const std::vector<std::string>& options) {
    out = lab->Dir() + "/watch.out";
    err = lab->Dir() + "/watch.err";
    std::vector<std::string> argv{NetLab::ConsolePath(), "watch"};
    argv.insert(argv.end(), options.begin(), options.end());
    return lab->Spawn(-1, argv, out, err);
  }
  // The JSON objects written so far, one a line; a line that is no object fails the test.
  std::vector<QJsonObject> Lines() {
    std::vector<QJsonObject> objects;
    for (const QString& line : QString::fromStdString(ReadText(out)).split('\n', Qt::SkipEmptyParts)) {
      QJsonParseError error;
      const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
      EXPECT_TRUE(doc.isObject()) << line.toStdString();
      objects.push_back(doc.object());
    }
    return objects;
  }
  std::vector<QJsonObject> Events(const QString& kind, const QString& mac = {}) {
    std::vector<QJsonObject> found;
    for (const QJsonObject& o : Lines()) {
      if (o["event"].toString() == kind && (mac.isEmpty() || o["mac"].toString() == mac)) found.push_back(o);
    }
    return found;
  }
  bool Until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    return test::WaitFor(done, limit);
  }

  std::string out, err;
};

TEST_F(WatchCliLabTest, JsonLinesSayWhatCameAndWentTheMetricsAndTheSiteFollowAndSigtermEndsIt) {
  lab->StartEmulator(0, {"--device", kDeviceA, "--device", kDeviceC});
  const QString site = QString::fromStdString(lab->Dir()) + "/depot.json";
  Site depot;
  depot.name = "depot";
  depot.devices.push_back(SiteDevice{*MacAddress::Read(kMacA.toStdString()), "Gate A", {}, {}, std::nullopt});
  depot.devices.push_back(SiteDevice{*MacAddress::Read(kMacB.toStdString()), "Gate B", {}, {}, std::nullopt});
  SaveSiteFile(site, depot);
  const std::string metrics = lab->Dir() + "/dorix-depot.prom";
  const pid_t watch = Watch({"--site", site.toStdString(), "--json", "--metrics", metrics, "--interval", "1"});

  ASSERT_TRUE(Until([&] { return Events("appeared").size() == 2; })) << ReadText(err);
  const QJsonObject gateA = Events("appeared", kMacA).at(0);
  EXPECT_EQ(gateA["label"].toString(), "Gate A");
  EXPECT_EQ(gateA["address"].toString(), "10.77.1.21");
  EXPECT_TRUE(gateA["inSite"].toBool());
  EXPECT_TRUE(QDateTime::fromString(gateA["time"].toString(), Qt::ISODate).isValid());
  EXPECT_FALSE(Events("appeared", kMacC).at(0)["inSite"].toBool());

  const auto b = lab->StartEmulator(1, {"--device", kDeviceB});
  ASSERT_TRUE(Until([&] { return Events("appeared", kMacB).size() == 1; }));
  lab->Stop(b.pid);
  ASSERT_TRUE(Until([&] { return Events("gone", kMacB).size() == 1; }));
  const QJsonObject gone = Events("gone", kMacB).at(0);
  EXPECT_EQ(gone["label"].toString(), "Gate B");
  EXPECT_EQ(gone["address"].toString(), "10.77.2.21");
  EXPECT_TRUE(gone["inSite"].toBool());
  EXPECT_TRUE(QDateTime::fromString(gone["lastSeen"].toString(), Qt::ISODate).isValid());

  // The metrics, read by a strict reader of the format: A up with its label, B down. They are
  // written after the search's lines.
  const std::string bDown = "mac=\"" + kMacB.toStdString() + "\",label=\"Gate B\",address=\"10.77.2.21\"} 0\n";
  ASSERT_TRUE(Until([&] { return ReadText(metrics).find(bDown) != std::string::npos; })) << ReadText(metrics);
  const auto read = test::ReadExposition(ReadText(metrics));
  ASSERT_TRUE(std::holds_alternative<test::Exposition>(read)) << std::get<std::string>(read);
  const auto& up = std::get<test::Exposition>(read).families.at("dorix_device_up").samples;
  std::map<std::string, std::pair<std::string, double>> byMac;
  for (const auto& s : up) byMac[s.labels.at("mac")] = {s.labels.at("label"), s.value};
  EXPECT_EQ(byMac[kMacA.toStdString()], (std::pair<std::string, double>{"Gate A", 1}));
  EXPECT_EQ(byMac[kMacC.toStdString()], (std::pair<std::string, double>{"", 1}));
  EXPECT_EQ(byMac[kMacB.toStdString()], (std::pair<std::string, double>{"Gate B", 0}));

  // SIGTERM, as systemctl stop sends it: the watch ends after the search under way, with 0.
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(watch, SIGTERM), 0);
  const auto status = test::WaitExit(watch, std::chrono::seconds(10));
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0) << ReadText(err);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1500));
  EXPECT_EQ(ReadText(err), "");
  const std::string written = ReadText(out);
  EXPECT_EQ(written.back(), '\n') << "every line whole";
  Lines();  // each a JSON object
  // The site file: A last seen at its address, B as it was last seen, Missing now.
  const SiteRead saved = OpenSiteFile(site);
  ASSERT_TRUE(saved.site);
  ASSERT_TRUE(saved.site->devices.at(0).lastSeen);
  EXPECT_EQ(saved.site->devices[0].lastSeen->record.address, Ipv4Address(10, 77, 1, 21));
  ASSERT_TRUE(saved.site->devices.at(1).lastSeen);
  EXPECT_EQ(saved.site->devices[1].lastSeen->record.address, Ipv4Address(10, 77, 2, 21));
  EXPECT_LT(saved.site->devices[1].lastSeen->time, QDateTime::fromString(gone["time"].toString(), Qt::ISODate));
}

TEST_F(WatchCliLabTest, OnALossyLinkNoDeviceIsCalledGone) {
  lab->StartEmulator(0, {"--count", "200", "--first", "10.77.1.10", "--mac-prefix", "02:00:01", "--loss", "10",
                         "--seed", "12", "--max-seconds", "0"});
  const pid_t watch = Watch({"--json", "--interval", "1", "--count", "12"});
  const auto status = test::WaitExit(watch, std::chrono::seconds(120));
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0) << ReadText(err);
  std::set<QString> appeared;
  for (const QJsonObject& o : Events("appeared")) appeared.insert(o["mac"].toString());
  EXPECT_EQ(appeared.size(), 200u);
  EXPECT_TRUE(Events("gone").empty()) << ReadText(out);
  EXPECT_TRUE(Events("back").empty());
}

}  // namespace
}  // namespace dorix
