// The main window on the offscreen platform, in a private network namespace with loopback only.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "interfaces/LocalAddresses.h"
#include "table/DeviceTable.h"
#include "table/view/StringGridView.h"
#include "tests/Bytes.h"
#include "tests/PaintedRows.h"
#include "tests/Records.h"
#include "tests/Wait.h"
#include "tests/WindowHarness.h"
#include "tests/Wine.h"

namespace dorix {

using namespace dorix::literals;
namespace {

using test::Adapter;
using test::WindowHarness;

const QString kStars(45, '*');

QStringList MemoLines(const WindowHarness& h) { return h.Get<QPlainTextEdit>("Memo")->toPlainText().split('\n'); }

TEST(WindowTest, StartUpReportsTheAdapterAndProposesTheSweepBase) {
  WindowHarness h({Adapter("Ethernet adapter D", {{"192.168.0.10"_ip, "255.255.255.0"_ip}}, "192.168.0.1"_ip)});
  EXPECT_EQ(MemoLines(h),
            (QStringList{"", "Ethernet adapter D", kStars, "", "  Active Route : ", "\tIP Address : 192.168.0.10",
                         "\tSubnet Mask : 255.255.255.0", "\tGateway : 192.168.0.1", "", kStars, ""}));
  EXPECT_EQ(h.Edit("Edit1")->text(), "192.168.0.0");
  EXPECT_FALSE(h.Edit("Edit1")->isEnabled());
  auto* grid = h.Get<StringGridView>("StringGrid");
  EXPECT_EQ(grid->Grid().CellText(col::kMac, 0), "MAC Address");
  // 192.168.0.10 is not on this machine: its pass fails, the box names it, and the report,
  // the proposal and the headings stay.
#ifdef _WIN32
  // Windows refuses the bind; Wine binds and then cannot send (see endpoint_test).
  const QString why = test::UnderWine()
                          ? "Socket Error # 10051: A socket operation was attempted to an unreachable network."
                          : "Socket Error # 10049: The requested address is not valid in its context.";
#else
  const QString why = "Socket Error # " + QString::number(EADDRNOTAVAIL) + ": Cannot assign requested address";
#endif
  EXPECT_EQ(h.dialogs->errors, QStringList{"These local addresses were not searched:\n\n192.168.0.10: " + why +
                                           "\n\nThe devices found from the other addresses are listed."});
  EXPECT_EQ(grid->Grid().RowCount(), 2);
}

// A computer without adapters is not an error: no box comes up and the address field stays empty.
TEST(WindowTest, EmptyInventoryWritesNoLinesAndProposesNothing) {
  WindowHarness h({});
  EXPECT_EQ(MemoLines(h), QStringList{""});
  EXPECT_EQ(h.Edit("Edit1")->text(), "");
  EXPECT_TRUE(h.dialogs->errors.isEmpty());
}

TEST(WindowTest, FailedInventoryIsReportedAndLeavesNoAddresses) {
  // An adapter is passed along with the failure to show that it is ignored: it may appear neither
  // in the report nor as a proposal.
  WindowHarness h({Adapter("eth0", {{"10.0.0.1"_ip, "255.0.0.0"_ip}})}, nullptr, "The network adapters cannot be read");
  EXPECT_EQ(MemoLines(h), (QStringList{"", "The network adapters cannot be read"}));
  // The cast relies on the harness using PumpingWaits when it is given nullptr for the waits.
  EXPECT_TRUE(static_cast<test::PumpingWaits*>(h.waits)->sleeps.empty());  // no pass
  EXPECT_EQ(h.Edit("Edit1")->text(), "");
}

TEST(WindowTest, SearchModeSwitchesTheAddressFieldAndKeepsItsText) {
  WindowHarness h({Adapter("lo-test", {{"0.0.0.0"_ip, "0.0.0.0"_ip}, {"127.0.0.1"_ip, "255.0.0.0"_ip}})});
  auto* edit1 = h.Edit("Edit1");
  EXPECT_EQ(edit1->text(), "127.0.0.0");
  h.Get<QRadioButton>("RadioButton2")->click();
  EXPECT_TRUE(edit1->isEnabled());
  h.Get<QRadioButton>("RadioButton1")->click();
  EXPECT_FALSE(edit1->isEnabled());
  EXPECT_FALSE(h.Get<QRadioButton>("RadioButton2")->isChecked());
  EXPECT_EQ(edit1->text(), "127.0.0.0");
}

TEST(WindowTest, AddressFieldTakesOnlyDigitsDotsAndBackspace) {
  WindowHarness h({});
  h.Get<QRadioButton>("RadioButton2")->click();
  auto* edit1 = h.Edit("Edit1");
  edit1->setFocus();
  // The letters, space, minus and slash fall away one by one, which leaves 1, 9 and the dot.
  QTest::keyClicks(edit1, "1a9 .-/x");
  EXPECT_EQ(edit1->text(), "19.");
  QTest::keyClick(edit1, Qt::Key_Backspace);
  EXPECT_EQ(edit1->text(), "19");
  QTest::keyClick(edit1, Qt::Key_Return);
  QTest::keyClick(edit1, Qt::Key_V, Qt::ControlModifier);  // a control character is discarded too
  for (const QString& typed : {QString::fromUtf8("é"), QString::fromUtf8("£")}) {
    // Sent as raw events with key code 0, so the typed text alone decides.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
    QApplication::sendEvent(edit1, &press);
  }
  EXPECT_EQ(edit1->text(), "19");
  // The cursor goes from behind "19" to between its digits, so Delete takes the 9.
  QTest::keyClick(edit1, Qt::Key_Left);  // keys that type nothing still work
  QTest::keyClick(edit1, Qt::Key_Delete);
  EXPECT_EQ(edit1->text(), "1");
  // Added to the 1 already there, this makes 16 characters, and the last one is dropped.
  QTest::keyClicks(edit1, "2.168.100.200.1");
  EXPECT_EQ(edit1->text(), "12.168.100.200.");  // at most 15 characters
}

// Typed keys, a paste, a drop and an input method all meet the same rule: digits and dots.
TEST(WindowTest, TextEnteredAnyWayFollowsTheTypingRule) {
  WindowHarness h({});
  h.Get<QRadioButton>("RadioButton2")->click();
  auto* edit1 = h.Edit("Edit1");
  edit1->clear();
  edit1->setFocus();
  // One wrong character refuses the whole paste. Dropping just the x would leave "10.0..1", an
  // address nobody copied.
  QGuiApplication::clipboard()->setText("10.0.x.1");
  edit1->paste();
  EXPECT_EQ(edit1->text(), "");
  QGuiApplication::clipboard()->setText("10.0.0.1");
  edit1->paste();
  EXPECT_EQ(edit1->text(), "10.0.0.1");

  edit1->clear();
  QMimeData dropped;
  dropped.setText("=1+1");
  // Qt sends a drop after a drag has entered, so the test sends both events in that order. The
  // digits in the text may not get in either.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit1, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit1, &drop);
  EXPECT_EQ(edit1->text(), "");

  // The first commit must be refused as a whole: had its 1 been kept, the second would make "112".
  for (const char* composed : {"1\xC3\xA9", "12"}) {
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(composed));
    QApplication::sendEvent(edit1, &commit);
  }
  EXPECT_EQ(edit1->text(), "12");
}

TEST(WindowTest, DigitsAndDotsThatAreNoAddressAreJudgedByTheAddressReader) {
  WindowHarness h({Adapter("lo-test", {{"127.0.0.1"_ip, "255.0.0.0"_ip}})});
  h.Get<QRadioButton>("RadioButton2")->click();
  auto* edit1 = h.Edit("Edit1");
  edit1->clear();
  // 300 is too large for a part of an address but is made of digits, so the field takes it and the
  // search has to refuse it.
  QGuiApplication::clipboard()->setText("10.0.300.1");
  edit1->paste();
  ASSERT_EQ(edit1->text(), "10.0.300.1");
  h.Get<QPushButton>("IPRefresh")->click();
  EXPECT_EQ(h.dialogs->messages, QStringList{"IP Address input Fail!"});
  EXPECT_TRUE(h.dialogs->errors.isEmpty());
  EXPECT_EQ(edit1->text(), "");
  // isHidden tells each button's own state. The test does not show the window, and isVisible is
  // false for a child of a window that is not shown.
  EXPECT_FALSE(h.Get("IPRefresh")->isHidden());
  EXPECT_TRUE(h.Get("BitBtn1")->isHidden());
}

TEST(WindowTest, RejectedAddressShowsTheMessageWhileSearchingAndRestoresTheWindow) {
  WindowHarness h({Adapter("lo-test", {{"127.0.0.1"_ip, "255.0.0.0"_ip}})});
  // Needed for the isVisible checks below.
  h.form->show();
  h.Get<QRadioButton>("RadioButton2")->click();
  h.Edit("Edit1")->setText("1.2.3.256");
  QStringList stateWhileShown;
  // Runs while the message is up, before the search has put the window back, and so catches the
  // state that the click's caller would not see.
  h.dialogs->onShow = [&] {
    for (const char* name : {"ExitFrm", "Alter", "StringGrid", "GroupBox1"}) {
      stateWhileShown << QString("%1 %2").arg(name).arg(h.Get(name)->isEnabled() ? "enabled" : "disabled");
    }
    stateWhileShown << QString("STOP %1").arg(h.Get("BitBtn1")->isVisible() ? "shown" : "hidden");
    stateWhileShown << QString("Refresh %1").arg(h.Get("IPRefresh")->isVisible() ? "shown" : "hidden");
  };
  // Returns after the message has been closed, so the checks below see the restored window.
  h.Get<QPushButton>("IPRefresh")->click();
  EXPECT_EQ(h.dialogs->messages, QStringList{"IP Address input Fail!"});
  EXPECT_EQ(stateWhileShown, (QStringList{"ExitFrm disabled", "Alter disabled", "StringGrid disabled",
                                          "GroupBox1 disabled", "STOP shown", "Refresh hidden"}));
  EXPECT_EQ(h.Edit("Edit1")->text(), "");
  for (const char* name : {"ExitFrm", "Alter", "StringGrid", "GroupBox1", "IPRefresh"}) {
    EXPECT_TRUE(h.Get(name)->isEnabled() && h.Get(name)->isVisible()) << name;
  }
  EXPECT_FALSE(h.Get("BitBtn1")->isVisible());
}

TEST(WindowTest, ClickOnADeviceRowFillsThePanelAndADoubleClickOpensItsPage) {
  DeviceRecord r = test::Device(7, {10, 1, 2, 3});
  // A port other than the usual one for web pages, so it has to show up in the address that is
  // opened.
  r.webPort = 8080;
  test::DevicesWindow w({test::Device(6), r});
  WindowHarness& h = w.h;
  h.form->resize(772, 558);
  h.form->show();
  // The click position comes from the laid-out table, so the window has to be on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.form.get()));
  auto* grid = h.Get<StringGridView>("StringGrid");
  const QPoint cell = grid->visualRect(grid->model()->index(1, 2)).center();  // row 2, IP Address
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
  EXPECT_EQ(h.Edit("MacS")->text(), "00 0E 0C 0A FF 07");
  EXPECT_EQ(h.Edit("IP4")->text(), "3");
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
  // Exactly one page: the single click before it filled the panel and must not have opened one.
  EXPECT_EQ(h.shell->urls, QStringList{"http://10.1.2.3:8080"});
  // Moving up with the keyboard selects as a click does.
  QTest::keyClick(grid, Qt::Key_Up);
  EXPECT_EQ(h.Edit("MacS")->text(), "00 0E 0C 0A FF 06");
}

// The table as a sighted user sees it after a search: each device's row laid out where a click
// finds it, with its texts painted, in the columns in sight (the empty row after them is the
// grid's own); the headings painted above them.
TEST(WindowTest, TheTablePaintsEveryDeviceRowWithItsTexts) {
  std::vector<DeviceRecord> devices;
  for (std::uint8_t n = 1; n <= 3; ++n)
    devices.push_back(test::Device(n, {10, 0, 0, static_cast<std::uint8_t>(20 + n)}));
  test::DevicesWindow w(devices);
  WindowHarness& h = w.h;
  h.form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.form.get()));
  auto* grid = h.Get<StringGridView>("StringGrid");
  ASSERT_EQ(grid->Grid().DeviceRowCount(), 3);
  EXPECT_EQ(test::PaintedRowProblems(grid, 3), QStringList());
  EXPECT_EQ(grid->model()->index(2, col::kMac - 1).data().toString(), "00 0E 0C 0A FF 03");
  // The headings: the grid's row 0, painted in the header.
  QHeaderView* header = grid->horizontalHeader();
  const QImage headings = header->viewport()->grab().toImage();
  const int x = header->sectionViewportPosition(col::kMac - 1);
  const test::Ink ink =
      test::InkIn(headings, QRect(x + 3, 3, header->sectionSize(col::kMac - 1) - 6, header->height() - 6));
  EXPECT_GE(ink.Width(), grid->fontMetrics().horizontalAdvance("MAC Address") / 3);
}

TEST(WindowTest, CloseDuringASweepEndsItAtTheNextHostAndThenTheWindow) {
  auto waits = std::make_unique<test::PumpingWaits>();
  // The harness takes ownership of the waits, so a plain pointer is kept to set the hook and read
  // the count while the harness lives.
  auto* w = waits.get();
  WindowHarness h({Adapter("lo-test", {{"127.0.0.1"_ip, "255.0.0.0"_ip}})}, std::move(waits));
  h.form->show();
  h.Get<QRadioButton>("RadioButton2")->click();
  h.Edit("Edit1")->setText("127.0.0.0");  // loopback hosts only
  bool visibleAfterClose = false;
  w->onPump = [&](int pump) {
    // Queued, so the close arrives through the event loop as a user's would, and not from inside
    // the hook.
    if (pump == 5) QMetaObject::invokeMethod(h.form.get(), &QWidget::close, Qt::QueuedConnection);
    if (pump == 6) visibleAfterClose = h.form->isVisible();
  };
  h.Get<QPushButton>("IPRefresh")->click();
  EXPECT_EQ(w->pumps, 5);  // the close ended the sweep after host 5
  // The window may still be closing when the click returns, so events are processed until it is
  // gone.
  EXPECT_TRUE(test::WaitFor([&] {
    QCoreApplication::processEvents();
    return !h.form->isVisible();
  }));
}

// The sweep's steps run on the event loop: during a sweep the window answers a screen reader at
// once, and STOP ends the sweep before the next host; no request leaves after it.
TEST(WindowTest, DuringASweepTheWindowAnswersAtOnceAndStopEndsItAtTheNextHost) {
  auto e = std::make_unique<test::FakeEndpoint>();
  test::FakeEndpoint* endpoint = e.get();
  WindowHarness h({Adapter("eth0", {{"10.0.0.9"_ip, "255.255.255.0"_ip}})}, std::make_unique<SystemWaits>(), {},
                  std::move(e));
  h.form->show();
  h.Get<QRadioButton>("RadioButton2")->click();
  h.Edit("Edit1")->setText("10.0.0.0");
  qint64 slowest = -1;
  std::size_t sentAtStop = 0;
  QElapsedTimer sweep;
  // A question from a screen reader every 50 ms while the sweep runs, then STOP.
  QTimer asker;
  asker.setInterval(50);
  int asked = 0;
  // The questions' pace: one each 50 ms while the loop runs all the time, one a step (100 ms)
  // when the window is blocked between hosts.
  QElapsedTimer firstTick;
  qint64 lastTickAt = 0;
  QObject::connect(&asker, &QTimer::timeout, [&] {
    if (!firstTick.isValid()) firstTick.start();
    lastTickAt = firstTick.elapsed();
    QElapsedTimer posted;
    posted.start();
    QTimer::singleShot(0, [&, posted] {
      const QString name = QAccessible::queryAccessibleInterface(h.Get("Edit6"))->text(QAccessible::Name);
      EXPECT_EQ(name, "Software Port");
      slowest = std::max(slowest, posted.elapsed());
    });
    if (++asked == 8) {
      sentAtStop = endpoint->payloads.size();
      h.Get<QPushButton>("BitBtn1")->click();
      asker.stop();
    }
  });
  asker.start();
  sweep.start();
  h.Get<QPushButton>("IPRefresh")->click();  // returns when the sweep has ended
  EXPECT_GE(slowest, 0);
  EXPECT_LT(slowest, 200) << "a screen reader's question waited " << slowest << " ms";
  const qint64 averageGap = lastTickAt / (asked - 1);
  EXPECT_LT(averageGap, 80) << "the window took its messages only every " << averageGap << " ms";
  EXPECT_LT(sweep.elapsed(), 5000);                  // not the 25.5 s of a whole sweep
  EXPECT_EQ(endpoint->payloads.size(), sentAtStop);  // no request after STOP
  EXPECT_GT(sentAtStop, 0u);
  EXPECT_FALSE(h.Get("IPRefresh")->isHidden());
}

TEST(WindowTest, ExitClosesTheEndpointAndTheWindow) {
  WindowHarness h({});
  h.form->show();
  EXPECT_FALSE(h.endpoint->real.IsOpen());  // the first search closed it
  h.endpoint->real.Open();                  // as during a pass
  h.Get<QPushButton>("ExitFrm")->click();
  EXPECT_FALSE(h.endpoint->real.IsOpen());
  EXPECT_TRUE(test::WaitFor([&] {
    QCoreApplication::processEvents();
    return !h.form->isVisible();
  }));
}

}  // namespace
}  // namespace dorix
