// The window's watch on the offscreen platform, with the fake endpoint answering each broadcast
// with the devices a test says are there: the table kept as the user left it (selection, current
// cell, scroll position, typed fields), handlers clicked during a watch's search waiting for its
// end, the watch waiting while a box or dialog is open, the Events list, Identify with one and
// with two devices, and the site's last-seen values saved at most once a minute.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <set>

#include "app/AssignDialog.h"
#include "app/EventsDialog.h"
#include "app/IdentifyDialog.h"
#include "protocol/Wire.h"
#include "site/SiteFile.h"
#include "table/DeviceTable.h"
#include "table/view/StringGridView.h"
#include "tests/Csv.h"
#include "tests/PaintedRows.h"
#include "tests/Records.h"
#include "tests/WindowHarness.h"

namespace dorix {
namespace {

using namespace dorix::literals;
using test::WindowHarness;

DeviceRecord Record(int n) {
  const auto last = static_cast<std::uint8_t>(n);
  return test::Device(last, Ipv4Address(10, 0, 0, last));
}
QString MacOf(int n) { return QString::fromLatin1(Record(n).mac.Text()); }

// The window, the devices that answer its broadcasts now, and how many searches it made.
class WatchWindowTest : public testing::Test {
 protected:
  void Open(std::vector<int> devices, const QString& siteFile = {}, WatchTimes times = Fast()) {
    present = std::move(devices);
    auto e = std::make_unique<test::FakeEndpoint>();
    endpoint = e.get();
    endpoint->onSend = [this](const std::string& line) {
      if (endpoint->payloads.back().size() != wire::kSearchRequestSize) {
        ++changes;
        return;
      }
      if (line != "broadcast :5051") return;
      if (++sends % 3 == 1 && onSearch) onSearch(sends / 3 + 1);
      for (const int n : present) endpoint->Deliver(test::Store({Record(n)}));
    };
    h = std::make_unique<WindowHarness>(
        std::vector<NetworkAdapter>{NetworkAdapter{"eth0", {{"10.0.0.9"_ip, "255.255.255.0"_ip}}, {Ipv4Address()}}},
        std::make_unique<test::PumpingWaits>(), std::string(), std::move(e), siteFile);
    h->form->SetWatchTimes(times);
    h->form->resize(772, 558);
    h->form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h->form.get()));
  }
  // A watch second of 10 ms: the shortest interval, 2 s, passes in 20 ms.
  static WatchTimes Fast() { return {10, 20, 2000, 60000}; }

  StringGridView* Grid() const { return h->Get<StringGridView>("StringGrid"); }
  // The searches made so far, the start-up's first.
  int Searches() const { return sends / 3; }
  // Waits until `more` searches beyond those made so far have ended.
  bool SearchesEnd(int more, int ms = 10000) {
    const int until = Searches() + more;
    QElapsedTimer t;
    t.start();
    while ((Searches() < until || endpoint->active) && t.elapsed() < ms) QTest::qWait(5);
    QTest::qWait(5);  // and the table shown
    return Searches() >= until;
  }
  QString MacAtRow(int viewRow) const { return Grid()->model()->index(viewRow, col::kMac - 1).data().toString(); }
  int ViewRowOf(int n) const {
    for (int r = 0; r < Grid()->model()->rowCount(); ++r) {
      if (MacAtRow(r) == MacOf(n)) return r;
    }
    return -1;
  }
  QStringList ListedMacs() const {
    QStringList macs;
    for (int r = 0; r + 1 < Grid()->model()->rowCount(); ++r) macs << MacAtRow(r);
    return macs;
  }
  std::set<QString> SelectedMacs() const {
    std::set<QString> macs;
    for (const QModelIndex& i : Grid()->selectionModel()->selectedIndexes()) macs.insert(MacAtRow(i.row()));
    return macs;
  }
  void ClickCell(int viewRow, int column, Qt::KeyboardModifiers modifiers = {}) {
    const QModelIndex cell = Grid()->model()->index(viewRow, column);
    Grid()->scrollTo(cell);
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, modifiers, Grid()->visualRect(cell).center());
  }
  void Watch(bool on) {
    auto* box = h->Get<QCheckBox>("Watch");
    if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    ASSERT_EQ(box->isChecked(), on);
  }
  void Type(const char* field, const QString& text) {
    QLineEdit* e = h->Edit(field);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
  }

  std::vector<int> present;
  std::function<void(int search)> onSearch;  // as a search starts sending
  test::FakeEndpoint* endpoint = nullptr;
  int sends = 0;
  int changes = 0;  // address changes sent
  std::unique_ptr<WindowHarness> h;
};

std::vector<int> Devices(int from, int to) {
  std::vector<int> n;
  for (int i = from; i <= to; ++i) n.push_back(i);
  return n;
}

TEST_F(WatchWindowTest, TypedFieldsTheSelectionTheCurrentCellAndTheScrollPositionSurviveTheWatchsSearches) {
  Open(Devices(1, 40));
  ASSERT_EQ(ListedMacs().size(), 40);
  // The user picks device 20, types in the panel, extends the selection to 24 and scrolls.
  ClickCell(19, col::kMac - 1);
  Type("SIP1", "10.0.0.77");
  Type("Edit7", "77");
  ClickCell(23, col::kMac - 1, Qt::ShiftModifier);
  Grid()->verticalScrollBar()->setValue(14);
  const QString topBefore = MacAtRow(Grid()->rowAt(0));
  ASSERT_EQ(topBefore, MacOf(15));
  const int horizontal = Grid()->horizontalScrollBar()->maximum();
  Grid()->horizontalScrollBar()->setValue(horizontal);

  // Device 3 is unplugged and 41 plugged in; the watch searches three times.
  present = Devices(1, 41);
  present.erase(present.begin() + 2);
  Watch(true);
  ASSERT_TRUE(SearchesEnd(1));
  EXPECT_EQ(ListedMacs().size(), 41) << "missed once, device 3 keeps its row";
  EXPECT_EQ(ListedMacs().back(), MacOf(41)) << "a new device comes at the end";
  EXPECT_TRUE(Grid()
                  ->model()
                  ->index(2, col::kMac - 1)
                  .data(Qt::ToolTipRole)
                  .toString()
                  .contains("Not heard by the last search"));
  ASSERT_TRUE(SearchesEnd(2));
  // Gone after three misses: its row leaves, the rows below move up, and all else stays.
  const QStringList listed = ListedMacs();
  EXPECT_EQ(listed.size(), 40);
  EXPECT_FALSE(listed.contains(MacOf(3)));
  EXPECT_EQ(listed.back(), MacOf(41));
  EXPECT_EQ(h->Get<QPushButton>("SearchChanges")->text(), "Since the last search: 1 gone");
  EXPECT_EQ(SelectedMacs(), (std::set<QString>{MacOf(20), MacOf(21), MacOf(22), MacOf(23), MacOf(24)}));
  EXPECT_EQ(MacAtRow(Grid()->currentIndex().row()), MacOf(24));
  EXPECT_EQ(Grid()->currentIndex().column(), col::kMac - 1);
  EXPECT_EQ(MacAtRow(Grid()->rowAt(0)), topBefore) << "the same device at the top";
  EXPECT_EQ(Grid()->horizontalScrollBar()->value(), horizontal);
  EXPECT_EQ(h->Edit("SIP1")->text(), "10.0.0.77");
  EXPECT_EQ(h->Edit("Edit7")->text(), "77");
  EXPECT_EQ(h->Edit("MacS")->text(), MacOf(20));
}

TEST_F(WatchWindowTest, AClickDuringAWatchSearchWaitsForItsEndAndTypingGoesOn) {
  Open({1, 2});
  h->dialogs->answerYes = true;
  ClickCell(0, col::kMac - 1);
  Watch(true);
  ASSERT_TRUE(SearchesEnd(1));
  bool clicked = false;
  int changesAtClick = -1;
  onSearch = [&](int) {
    if (clicked) return;
    clicked = true;
    // While the search waits for answers: Alter is clicked and the user types.
    QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
    changesAtClick = changes;
    QTest::keyClicks(h->Edit("Edit6"), "2");
  };
  ASSERT_TRUE(SearchesEnd(1));
  ASSERT_TRUE(clicked);
  EXPECT_EQ(changesAtClick, 0) << "Alter sent its change in the middle of the watch's search";
  QTRY_VERIFY_WITH_TIMEOUT(changes > 0, 5000);  // once the search ended
  EXPECT_TRUE(h->Edit("Edit6")->text().endsWith("2")) << h->Edit("Edit6")->text().toStdString();
}

TEST_F(WatchWindowTest, TheWatchWaitsWhileABoxOrADialogIsOpen) {
  Open({1, 2});
  Watch(true);
  ASSERT_TRUE(SearchesEnd(1));
  present = {1};
  ASSERT_TRUE(SearchesEnd(3));  // device 2 gone: the changes line names it
  ASSERT_TRUE(h->Get<QPushButton>("SearchChanges")->isEnabled());
  // The changes line's box stays open a while: no search meanwhile.
  int during = -1;
  h->dialogs->onShow = [&] {
    const int before = Searches();
    QTest::qWait(300);
    during = Searches() - before;
  };
  QTest::mouseClick(h->Get<QPushButton>("SearchChanges"), Qt::LeftButton);
  EXPECT_EQ(during, 0);
  h->dialogs->onShow = {};
  EXPECT_TRUE(SearchesEnd(2)) << "the watch goes on once the box is closed";

  // "Assign addresses" (it searches for itself): none while it is open.
  ClickCell(0, col::kMac - 1);
  int atOpen = -1, atClose = -1;
  QTimer::singleShot(0, [&] {
    atOpen = Searches();
    QTimer::singleShot(300, [&] {
      atClose = Searches();
      if (auto* d = h->form->findChild<AssignDialog*>()) d->close();
    });
  });
  h->form->findChild<QAction*>("AssignAddresses")->trigger();
  EXPECT_GE(atOpen, 0);
  EXPECT_EQ(atClose, atOpen);
}

TEST_F(WatchWindowTest, TheCheckBoxAndTheIntervalAreReachedByKeyboardAndNamed) {
  Open({1});
  auto* box = h->Get<QCheckBox>("Watch");
  auto* interval = h->Get<QSpinBox>("WatchInterval");
  EXPECT_EQ(interval->minimum(), 2);
  EXPECT_EQ(interval->maximum(), 3600);
  EXPECT_EQ(interval->value(), 15);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), "Watch");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(interval)->text(QAccessible::Name), "Watch interval (s)");
  EXPECT_EQ(h->Get<QLabel>("WatchIntervalLabel")->buddy(), interval);
  // Tab from the changes line, Space switches the watch on, Tab and a number set the interval.
  QWidget* w = h->Get("SearchChanges")->nextInFocusChain();
  while (w && !(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
  EXPECT_EQ(w, box);
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_TRUE(box->isChecked());
  ASSERT_TRUE(SearchesEnd(1));
  QTest::keyClick(box, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), interval);
  interval->selectAll();
  QTest::keyClicks(interval, "10");
  EXPECT_EQ(interval->value(), 10);
  // At 10 "seconds" of 10 ms each, searches come about every 100 ms.
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(SearchesEnd(2));
  EXPECT_GE(t.elapsed(), 150);
  Watch(false);
  const int after = Searches();
  QTest::qWait(300);
  EXPECT_EQ(Searches(), after) << "no search once the watch is off";
}

TEST_F(WatchWindowTest, TheEventsListShowsWhatHappenedFiltersItAndExportsIt) {
  Open({1, 2});
  Watch(true);
  ASSERT_TRUE(SearchesEnd(1));
  present = {1, 2, 29};
  ASSERT_TRUE(SearchesEnd(1));
  QTest::keyClick(h->form.get(), Qt::Key_E, Qt::ControlModifier);
  auto* dialog = h->form->findChild<EventsDialog*>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  auto* table = dialog->findChild<QTableView*>("EventsTable");
  ASSERT_EQ(table->model()->rowCount(), 1);
  const auto cell = [&](int r, int c) { return table->model()->index(r, c).data().toString(); };
  EXPECT_EQ(cell(0, eventcol::kEvent), "Appeared");
  EXPECT_EQ(cell(0, eventcol::kMac), MacOf(29));
  EXPECT_EQ(cell(0, eventcol::kAddress), "10.0.0.29");
  EXPECT_EQ(test::PaintedRowProblems(table), QStringList());
  // It follows the watch while it is open.
  present = {1, 29};
  ASSERT_TRUE(SearchesEnd(3));
  ASSERT_EQ(table->model()->rowCount(), 2);
  EXPECT_TRUE(cell(1, eventcol::kEvent).startsWith("Gone, last seen ")) << cell(1, eventcol::kEvent).toStdString();
  EXPECT_EQ(cell(1, eventcol::kMac), MacOf(2));
  Watch(false);
  QTest::keyClicks(dialog->findChild<QLineEdit*>("EventsFilter"), "gone");
  ASSERT_EQ(table->model()->rowCount(), 1);
  EXPECT_EQ(dialog->findChild<QLabel*>("EventsStatus")->text().left(20), "1 of 2 events shown ");
  QTemporaryDir dir;
  h->dialogs->savePath = dir.filePath("events.csv");
  QTest::mouseClick(dialog->findChild<QPushButton*>("ExportEvents"), Qt::LeftButton);
  QFile f(*h->dialogs->savePath);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const auto rows = test::ParseCsv(f.readAll().mid(3).toStdString());
  ASSERT_EQ(rows.size(), 2u) << "the rows shown";
  EXPECT_EQ(rows[1][2], MacOf(2).toStdString());
  // Notifications are the user's choice, off at first, and only where the desktop has a tray.
  auto* notify = dialog->findChild<QCheckBox*>("DesktopNotifications");
  EXPECT_FALSE(notify->isChecked());
  EXPECT_EQ(notify->isEnabled(), QSystemTrayIcon::isSystemTrayAvailable());
}

// Identify as the user does it: the dialog opens, the device comes (or goes) while the watch
// runs at its shortest interval, and the dialog says what it found.
class IdentifyTest : public WatchWindowTest {
 protected:
  IdentifyDialog* Start() {
    QTest::qWait(5);  // a dialog closed before is gone
    h->form->findChild<QAction*>("Identify")->trigger();
    for (auto* dialog : h->form->findChildren<IdentifyDialog*>()) {
      if (dialog->isVisible() && dialog->Watching()) return dialog;
    }
    ADD_FAILURE() << "no Identify dialog";
    return nullptr;
  }
  static QString Text(IdentifyDialog* d) { return d->findChild<QLabel*>("IdentifyText")->text(); }
  bool Ended(IdentifyDialog* d, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (d->Watching() && t.elapsed() < ms) QTest::qWait(5);
    QTest::qWait(5);
    return !d->Watching();
  }
};

TEST_F(IdentifyTest, OneDevicePluggedInIsSelectedShownAndGivenALabelInANewSite) {
  Open(Devices(1, 30));
  IdentifyDialog* d = Start();
  ASSERT_TRUE(d);
  EXPECT_EQ(Text(d), "Plug in or power on the device now (or unplug it).");
  ASSERT_TRUE(SearchesEnd(2));
  EXPECT_TRUE(d->Watching());
  present.push_back(31);
  ASSERT_TRUE(Ended(d));
  EXPECT_EQ(Text(d), "Plugged in: " + MacOf(31) + " at 10.0.0.31 (DORIX-100).");
  // Its row is selected and in sight, and the panel shows it.
  EXPECT_EQ(SelectedMacs(), std::set<QString>{MacOf(31)});
  const int row = ViewRowOf(31);
  EXPECT_TRUE(
      Grid()->viewport()->rect().contains(Grid()->visualRect(Grid()->model()->index(row, col::kMac - 1)).center()));
  EXPECT_EQ(h->Edit("MacS")->text(), MacOf(31));
  // A label, in a site started for it.
  auto* give = d->findChild<QPushButton*>("IdentifyGiveLabel");
  ASSERT_TRUE(give->isVisible());
  EXPECT_EQ(give->text(), "&Start a site with it");
  QTest::keyClicks(d->findChild<QLineEdit*>("IdentifyLabel"), "Door 31");
  QTest::mouseClick(give, Qt::LeftButton);
  // A site of no file yet: its changes are not saved, and the caption says so.
  EXPECT_TRUE(h->form->windowTitle().endsWith(" - new site (not saved)")) << h->form->windowTitle().toStdString();
  EXPECT_TRUE(Grid()->model()->index(row, 0).data(Qt::ToolTipRole).toString().contains("Site: Door 31"));
  EXPECT_EQ(d->findChild<QLabel*>("IdentifyStatus")->text(), "It is \"Door 31\" in the site.");
  // The watch was off: it stops with Identify.
  const int after = Searches();
  QTest::qWait(200);
  EXPECT_EQ(Searches(), after);
}

TEST_F(IdentifyTest, TwoAtOnceAreBothNamedAndNoneIsSelected) {
  Open({1, 2});
  ClickCell(1, col::kMac - 1);
  IdentifyDialog* d = Start();
  ASSERT_TRUE(SearchesEnd(1));
  present = {1, 2, 5, 6};
  ASSERT_TRUE(Ended(d));
  const QString text = Text(d);
  EXPECT_TRUE(text.startsWith("2 devices came or went at once:")) << text.toStdString();
  EXPECT_TRUE(text.contains(MacOf(5) + " at 10.0.0.5 (DORIX-100), plugged in"));
  EXPECT_TRUE(text.contains(MacOf(6) + " at 10.0.0.6 (DORIX-100), plugged in"));
  EXPECT_TRUE(text.endsWith("None is selected: try again with one."));
  EXPECT_EQ(SelectedMacs(), std::set<QString>{MacOf(2)}) << "the user's own selection stays";
  EXPECT_FALSE(d->findChild<QPushButton*>("IdentifyGiveLabel")->isVisible());
}

TEST_F(IdentifyTest, OneUnpluggedIsNamedWithItsLabelAndItsLastAddress) {
  QTemporaryDir dir;
  const QString path = dir.filePath("depot.json");
  Site site;
  site.name = "depot";
  site.devices.push_back(SiteDevice{Record(2).mac, "Gate 2", {}, {}, std::nullopt});
  SaveSiteFile(path, site);
  Open({1, 2, 3}, path);
  IdentifyDialog* d = Start();
  ASSERT_TRUE(SearchesEnd(1));
  present = {1, 3};
  ASSERT_TRUE(Ended(d));
  EXPECT_EQ(Text(d), "Unplugged: " + MacOf(2) + " \"Gate 2\" last at 10.0.0.2 (DORIX-100).");
  EXPECT_EQ(d->findChild<QPushButton*>("IdentifyGiveLabel")->text(), "&Give the label");
  EXPECT_EQ(d->findChild<QLineEdit*>("IdentifyLabel")->text(), "Gate 2");
}

TEST_F(IdentifyTest, NothingInTheTimeGivenSaysSoAndCancelEndsItAtOnce) {
  Open({1, 2}, {}, {10, 20, 300, 60000});
  IdentifyDialog* d = Start();
  ASSERT_TRUE(d);
  ASSERT_TRUE(Ended(d));
  EXPECT_EQ(Text(d), "Nothing changed in 1 second: no device was plugged in or unplugged.");
  EXPECT_GE(Searches(), 3);
  QTest::mouseClick(d->findChild<QPushButton*>("IdentifyClose"), Qt::LeftButton);

  // Cancel while it watches: no more searches.
  h->form->SetWatchTimes({10, 20, 60000, 60000});
  IdentifyDialog* again = Start();
  ASSERT_TRUE(again);
  ASSERT_TRUE(SearchesEnd(2));
  QTest::mouseClick(again->findChild<QPushButton*>("IdentifyClose"), Qt::LeftButton);
  QTest::qWait(50);
  const int after = Searches();
  QTest::qWait(200);
  EXPECT_EQ(Searches(), after);
  EXPECT_EQ(h->form->findChild<IdentifyDialog*>(), nullptr) << "closed, it is gone";
}

TEST_F(WatchWindowTest, TheSitesLastSeenValuesAreSavedAtMostOnceAnIntervalWhileWatching) {
  QTemporaryDir dir;
  const QString path = dir.filePath("depot.json");
  Site site;
  site.name = "depot";
  site.devices.push_back(SiteDevice{Record(1).mac, "Gate 1", {}, {}, std::nullopt});
  SaveSiteFile(path, site);
  Open({1, 2}, path, {10, 20, 2000, 1000});
  const auto bytes = [&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray atStart = bytes();  // the start-up's search is saved at once
  ASSERT_TRUE(OpenSiteFile(path).site->devices.at(0).lastSeen);
  QElapsedTimer t;
  t.start();
  Watch(true);
  while (t.elapsed() < 700) {
    ASSERT_TRUE(SearchesEnd(1));
    EXPECT_EQ(bytes(), atStart) << "saved after " << t.elapsed() << " ms";
  }
  QTRY_VERIFY_WITH_TIMEOUT(bytes() != atStart, 5000);
  ASSERT_TRUE(OpenSiteFile(path).site) << "saved whole";
  // Turned off, what was seen since is saved at once (the file keeps times to the second).
  h->form->SetWatchTimes({10, 20, 2000, 60000});
  const QByteArray afterSave = bytes();
  t.restart();
  while (t.elapsed() < 1100) ASSERT_TRUE(SearchesEnd(1));
  EXPECT_EQ(bytes(), afterSave);
  Watch(false);
  EXPECT_NE(bytes(), afterSave);
}

}  // namespace
}  // namespace dorix
