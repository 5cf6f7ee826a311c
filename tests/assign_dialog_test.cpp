// The "Assign addresses" dialog on the offscreen platform, with the fakes below the window: its
// plan following the fields, its report, and closing it while a plan runs.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/AssignDialog.h"
#include "app/NetworkMapView.h"
#include "platform/widgets/QtPlatform.h"
#include "protocol/Messages.h"
#include "table/DeviceTable.h"
#include "tests/Bytes.h"
#include "tests/Fakes.h"
#include "tests/Listing.h"
#include "tests/MapCells.h"
#include "tests/PaintedRows.h"
#include "tests/Records.h"

namespace dorix {
namespace {

using namespace dorix::literals;

class AssignDialogTest : public testing::Test, protected test::FakeForm {
 protected:
  AssignDialogTest() {
    WriteHeadings(view.grid);
    adapters.SetAddresses({"10.0.0.9"});
    // Two new devices; the second's model name is a formula, as anything on the network may send.
    records = {test::Device(1, {192, 168, 0, 66}), test::Device(2, {192, 168, 0, 66})};
    records[1].modelName = "=HYPERLINK(\"http://x\")";
    for (DeviceRecord& r : records) r.terminalId = 1;
    for (const DeviceRecord& r : records) devices.push_back(test::AsDevice(r));
    // Every request is answered with the devices' settings from before the change.
    endpoint.onSend = [this](const std::string&) {
      for (const DeviceRecord& r : records) store.HandleDatagram(test::Store({r}));
    };
  }
  std::unique_ptr<AssignDialog> Open(const char* firstAddress = "10.0.0.20") {
    auto d = std::make_unique<AssignDialog>(AssignContext{Context(), devices, {}},
                                            PlanFields{firstAddress, "255.255.255.0", "10.0.0.1", "", "", "", "0"});
    d->show();
    return d;
  }
  template <typename T>
  static T* Get(AssignDialog& d, const char* name) {
    T* w = d.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  std::vector<DeviceRecord> records;
  DeviceList devices;
};

TEST_F(AssignDialogTest, PlanFollowsTheFieldsAndARefusalLeavesApplyDisabled) {
  auto d = Open();
  auto* plan = Get<QTableView>(*d, "Plan");
  EXPECT_EQ(plan->model()->index(1, 3).data().toString(), "10.0.0.21");
  EXPECT_TRUE(Get<QPushButton>(*d, "Apply")->isEnabled());
  Get<QLineEdit>(*d, "FirstAddress")->setText("10.0.0.254");
  EXPECT_TRUE(Get<QPushButton>(*d, "Apply")->isEnabled());  // the first device still fits
  EXPECT_EQ(Get<QLabel>(*d, "PlanStatus")->text(), "1 device, 10.0.0.254; 1 not planned. Nothing is sent until Apply.");
  ASSERT_EQ(plan->model()->rowCount(), 2);  // every selected device stays listed
  EXPECT_TRUE(
      plan->model()->index(1, 5).data().toString().startsWith("Not planned: no address is left in 10.0.0.0/24"));
  Get<QLineEdit>(*d, "FirstAddress")->setText("10.0.0.x");
  EXPECT_FALSE(Get<QPushButton>(*d, "Apply")->isEnabled());
  EXPECT_EQ(plan->model()->rowCount(), 2);
  Get<QLineEdit>(*d, "FirstAddress")->setText("10.0.0.30");
  EXPECT_EQ(plan->model()->index(0, 3).data().toString(), "10.0.0.30");
  EXPECT_TRUE(Get<QPushButton>(*d, "Apply")->isEnabled());
  EXPECT_EQ(Get<QLabel>(*d, "PlanStatus")->text(), "2 devices, 10.0.0.30 to 10.0.0.31. Nothing is sent until Apply.");
  EXPECT_TRUE(endpoint.payloads.empty());  // nothing is sent until Apply
}

// The list as a sighted user sees it, in a dialog of its default size: every row painted with
// its texts before Apply and after, the Result column in sight without scrolling sideways, and a
// result too long for it whole in its tooltip. A picture of the dialog after Apply is kept beside
// the test program.
TEST_F(AssignDialogTest, EveryRowIsPaintedWithItsResultInSightBeforeAndAfterApply) {
  auto d = Open("10.0.0.254");  // the second device reads why it got no address
  auto* plan = Get<QTableView>(*d, "Plan");
  const auto resultInSight = [&](int row) {
    const QModelIndex result = plan->model()->index(row, 5);
    return test::WidthInSight(plan, result) >= 10 * plan->fontMetrics().averageCharWidth();
  };
  EXPECT_EQ(test::PaintedRowProblems(plan), QStringList());
  const QModelIndex why = plan->model()->index(1, 5);
  ASSERT_TRUE(why.data().toString().startsWith("Not planned: no address is left in 10.0.0.0/24"));
  EXPECT_TRUE(why.data(Qt::ToolTipRole).toString().startsWith(why.data().toString()));
  EXPECT_TRUE(resultInSight(0));
  EXPECT_TRUE(resultInSight(1));
  Get<QLineEdit>(*d, "FirstAddress")->setText("10.0.0.20");
  Get<QPushButton>(*d, "Apply")->click();
  ASSERT_EQ(plan->model()->index(0, 5).data().toString(), "Not applied");
  EXPECT_EQ(test::PaintedRowProblems(plan), QStringList());
  EXPECT_TRUE(resultInSight(0));
  EXPECT_TRUE(resultInSight(1));
  const QString picture = QDir(QCoreApplication::applicationDirPath()).filePath("assign_dialog_after_apply.png");
  EXPECT_TRUE(d->grab().save(picture)) << picture.toStdString();
}

// A row that got no address, once the plan has run: its Result, painted, says why it was not
// sent, and the summary counts it.
TEST_F(AssignDialogTest, ARowNotSentSaysWhyOnItsRowAndInTheSummary) {
  auto d = Open("10.0.0.254");  // room for the first device only
  auto* plan = Get<QTableView>(*d, "Plan");
  Get<QPushButton>(*d, "Apply")->click();
  const QModelIndex why = plan->model()->index(1, 5);
  EXPECT_TRUE(why.data().toString().startsWith("Not sent: no address is left in 10.0.0.0/24 from 10.0.0.254."))
      << why.data().toString().toStdString();
  EXPECT_TRUE(why.data(Qt::ToolTipRole).toString().startsWith(why.data().toString()));
  EXPECT_EQ(test::PaintedRowProblems(plan), QStringList());
  EXPECT_EQ(Get<QLabel>(*d, "PlanStatus")->text(), "0 confirmed, 1 not applied, 1 not sent, in 3 rounds");
}

// A selection over two networks: each device is planned from the free addresses of the network
// that heard it, the status line says which addresses in which network, and the rows are painted
// with them.
TEST_F(AssignDialogTest, ASelectionOverTwoNetworksIsPlannedPerNetwork) {
  devices[0].heardOn = LocalAddress{"eth0", 2, {10, 0, 0, 9}, {255, 255, 255, 0}, {10, 0, 0, 1}, {}};
  devices[1].heardOn = LocalAddress{"eth1", 3, {10, 0, 1, 9}, {255, 255, 255, 0}, {}, {}};
  auto d = Open();
  auto* plan = Get<QTableView>(*d, "Plan");
  EXPECT_EQ(test::PaintedRowProblems(plan), QStringList());
  EXPECT_EQ(plan->model()->index(0, 3).data().toString(), "10.0.0.20");
  EXPECT_EQ(plan->model()->index(1, 3).data().toString(), "10.0.1.1");
  EXPECT_EQ(plan->model()->index(1, 5).data().toString(), "");  // planned: nothing to say yet
  EXPECT_EQ(plan->model()->index(1, 5).data(Qt::ToolTipRole).toString(), "");
  EXPECT_EQ(Get<QLabel>(*d, "PlanStatus")->text(),
            "2 devices: 1 in 10.0.0.0/24, 10.0.0.20; 1 in 10.0.1.0/24, 10.0.1.1. Nothing is sent until Apply.");
  ASSERT_TRUE(d->Plan().rows[1].settings);
  EXPECT_EQ(d->Plan().rows[1].settings->gateway, Ipv4Address());  // eth1 has none, and 10.0.0.254 is not in it
}

// Tab goes through the fields, the map, the list and the buttons in their order (a disabled
// button is passed over: a /24 has no other to turn to), and each caption's letter with Alt
// reaches its field.
TEST_F(AssignDialogTest, TabAndTheCaptionsLettersReachTheControlsInOrder) {
  auto d = Open();
  QApplication::setActiveWindow(d.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
  QStringList order{QApplication::focusWidget()->objectName()};
  for (int i = 0; i < 11; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(order,
            (QStringList{"FirstAddress", "SubnetMask", "Gateway", "SoftwareIp", "SoftwarePort", "FirstTerminalId",
                         "RestartWait", "NetworkMapGrid", "Plan", "Apply", "Close", "FirstAddress"}));
  const std::pair<Qt::Key, const char*> letters[] = {{Qt::Key_M, "SubnetMask"},      {Qt::Key_G, "Gateway"},
                                                     {Qt::Key_I, "SoftwareIp"},      {Qt::Key_P, "SoftwarePort"},
                                                     {Qt::Key_T, "FirstTerminalId"}, {Qt::Key_R, "RestartWait"},
                                                     {Qt::Key_F, "FirstAddress"}};
  for (const auto& [key, field] : letters) {
    QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), field);
  }
}

// What a screen reader reads as Apply runs: the status line is a status bar (which readers
// speak when it changes) named by each new text, and at the end the focus is on it, where the
// summary is read. Starting Apply moves the focus once, to Stop, however far it has to go (here
// from the first field: Apply clicked).
TEST_F(AssignDialogTest, AScreenReaderReadsEachStatusAndTheSummaryAndTheFocusGoesStraightToStop) {
  auto d = Open();
  QApplication::setActiveWindow(d.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
  ASSERT_EQ(QApplication::focusWidget()->objectName(), "FirstAddress");
  auto* status = Get<QLabel>(*d, "PlanStatus");
  QStringList focus, read;
  const auto focusMoved = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
    focus << (now ? now->objectName() : QString("nothing"));
  });
  QStringList focusAtStart;
  waits.onPump = [&](int pump) {
    if (pump == 1) focusAtStart = focus;
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(status);
    if (line->role() != QAccessible::StatusBar) read << QString("role %1").arg(line->role());
    if (read.isEmpty() || read.back() != line->text(QAccessible::Name)) read << line->text(QAccessible::Name);
  };
  Get<QPushButton>(*d, "Apply")->click();
  QObject::disconnect(focusMoved);
  EXPECT_EQ(focusAtStart, QStringList{"Stop"});
  EXPECT_TRUE(read.contains("Sending 1 of 2")) << read.join("\n").toStdString();
  EXPECT_TRUE(read.contains("Round 2 of 3: sending 2 of 2")) << read.join("\n").toStdString();
  EXPECT_EQ(read.filter("role"), QStringList());
  const QString summary = "0 confirmed, 2 not applied, in 3 rounds";
  EXPECT_EQ(status->text(), summary);
  EXPECT_EQ(QApplication::focusWidget(), status);
  EXPECT_EQ(focus.back(), "PlanStatus");
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(status);
  EXPECT_TRUE(line->state().focused);
  EXPECT_EQ(line->text(QAccessible::Name), summary);
}

// A box cleared leaves its device out: the others are renumbered, and Apply sends nothing to it.
TEST_F(AssignDialogTest, AClearedBoxLeavesItsDeviceOutOfThePlanAndTheSends) {
  auto d = Open();
  auto* plan = Get<QTableView>(*d, "Plan");
  auto* model = qobject_cast<QStandardItemModel*>(plan->model());
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->item(0, 0)->checkState(), Qt::Checked);
  model->item(0, 0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(plan->model()->index(0, 5).data().toString(), "Left out");
  EXPECT_EQ(plan->model()->index(1, 3).data().toString(), "10.0.0.20");
  EXPECT_EQ(Get<QLabel>(*d, "PlanStatus")->text(), "1 device, 10.0.0.20; 1 not planned. Nothing is sent until Apply.");
  Get<QPushButton>(*d, "Apply")->click();
  for (const auto& p : endpoint.payloads) {
    if (const auto change = ReadAlterRequest(p)) {
      EXPECT_EQ(change->mac, records[1].mac);
    }
  }
  EXPECT_FALSE(d->Results()[0].has_value());
  EXPECT_EQ(plan->model()->index(0, 5).data().toString(), "Left out");
}

// A MAC the table marks as answering from several addresses is asked about before Apply, in
// the table's words; No sends nothing.
TEST_F(AssignDialogTest, AMacAnsweringFromSeveralAddressesIsAskedAboutFirst) {
  devices[1].notes.macProblem =
      "This MAC address also answered from 10.0.0.77: an address change names the MAC, so it "
      "would reach both devices.";
  auto d = Open();
  Get<QPushButton>(*d, "Apply")->click();
  ASSERT_EQ(dialogs.questions.size(), 1);
  EXPECT_TRUE(dialogs.questions[0].startsWith("00 0E 0C 0A FF 02: This MAC address also answered from 10.0.0.77"));
  EXPECT_TRUE(dialogs.questions[0].endsWith("Apply the plan anyway?"));
  EXPECT_TRUE(endpoint.payloads.empty());
  EXPECT_TRUE(Get<QPushButton>(*d, "Apply")->isEnabled());
}

// The report an installer hands to the customer: the plan with each result and its time, as
// CSV a spreadsheet reads, with no text from a device taken for a formula.
TEST_F(AssignDialogTest, ReportHoldsThePlanWithResultsMadeSafeForSpreadsheets) {
  auto d = Open();
  EXPECT_FALSE(Get<QPushButton>(*d, "ExportReport")->isEnabled());
  Get<QPushButton>(*d, "Apply")->click();
  ASSERT_EQ(d->Results().size(), 2u);
  for (const auto& v : d->Results()) EXPECT_EQ(v->kind, Verdict::Kind::NotApplied);
  QTemporaryDir dir;
  dialogs.savePath = dir.filePath("report.csv");
  ASSERT_TRUE(Get<QPushButton>(*d, "ExportReport")->isEnabled());
  Get<QPushButton>(*d, "ExportReport")->click();
  QFile file(*dialogs.savePath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
  ASSERT_EQ(lines.size(), 4);  // the headings, two devices, and the end of the last line
  EXPECT_EQ(lines[0],
            "MAC Address,Model Name,Old IP Address,New IP Address,Subnet mask,Gateway,Terminal ID,Result,Time");
  EXPECT_TRUE(
      lines[1].startsWith("00 0E 0C 0A FF 01,DORIX-100,192.168.0.66,10.0.0.20,255.255.255.0,10.0.0.1,1,Not "
                          "applied,20"))
      << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith("00 0E 0C 0A FF 02,\"'=HYPERLINK(\"\"http://x\"\")\",192.168.0.66,10.0.0.21,"))
      << lines[2].toStdString();
  // The time says its zone: "...T02:13:49Z" or "...T03:13:49+01:00".
  const QString time = lines[1].section(',', -1);
  EXPECT_TRUE(time.endsWith('Z') || time.contains(QRegularExpression("[+-]\\d\\d:\\d\\d$"))) << time.toStdString();
}

struct CloseCase {
  const char* name;
  bool answerYes;
  bool closedAfter;
  std::size_t changesSent;
};
DORIX_PRINTS_NAME(CloseCase)

class CloseDuringApplyTest : public AssignDialogTest, public testing::WithParamInterface<CloseCase> {};

// Closing while the plan runs asks first: yes stops after the current device and closes; no
// goes on to the end (three rounds here: the devices never take their changes).
TEST_P(CloseDuringApplyTest, AsksFirstAndStopsOnlyOnYes) {
  auto d = Open();
  dialogs.answerYes = GetParam().answerYes;
  waits.onPump = [&](int pump) {
    if (pump == 1) d->close();  // after the first device's change
  };
  Get<QPushButton>(*d, "Apply")->click();
  EXPECT_EQ(dialogs.questions, QStringList{"The plan is being applied. Stop and close?"});
  EXPECT_EQ(d->isVisible(), !GetParam().closedAfter);
  std::size_t changes = 0;
  for (const auto& p : endpoint.payloads) changes += ReadAlterRequest(p).has_value();
  EXPECT_EQ(changes, GetParam().changesSent);
}

// The question at the close is the real box, and the run goes on beneath it: its waits keep
// pumping (and sending) while the box is open, and the Yes clicked later stops it and closes the
// dialog. A box that held the run up is found by a timer, which answers No.
TEST_F(AssignDialogTest, TheRunGoesOnWhileTheQuestionAtTheCloseIsOpen) {
  QtDialogs boxes;
  FormContext context = Context();
  AssignDialog d(AssignContext{{context.view, context.state, context.store, context.endpoint, context.waits, boxes,
                                context.adapters, context.probe},
                               devices,
                               {}},
                 PlanFields{"10.0.0.20", "255.255.255.0", "10.0.0.1", "", "", "", "0"});
  d.show();
  const auto openBox = [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box && box->isVisible() && box->objectName() == "QuestionBox") return box;
    }
    return static_cast<QMessageBox*>(nullptr);
  };
  int askedAt = 0, answeredAt = 0;
  QString asked, held;
  waits.onPump = [&](int pump) {
    QCoreApplication::processEvents();
    if (pump == 1) {
      // Should the close wait for the answer, this finds the run standing still under the box.
      QTimer::singleShot(2000, [&, pump] {
        if (QMessageBox* box = openBox(); box && waits.pumps == pump) {
          held = "the run stood still under the question";
          box->button(QMessageBox::No)->click();
        }
      });
      d.close();
    }
    QMessageBox* box = openBox();
    if (box && askedAt == 0) {
      askedAt = pump;
      asked = box->text();
    } else if (box && pump >= askedAt + 2 && answeredAt == 0) {
      answeredAt = pump;
      box->button(QMessageBox::Yes)->click();
    }
  };
  Get<QPushButton>(d, "Apply")->click();
  EXPECT_EQ(held, "");
  EXPECT_EQ(asked, "The plan is being applied. Stop and close?");
  EXPECT_EQ(askedAt, 1);
  EXPECT_GE(answeredAt, 3) << "the run went on for " << waits.pumps << " pumps in all";
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(openBox(), nullptr);
  std::size_t changes = 0;
  for (const auto& p : endpoint.payloads) changes += ReadAlterRequest(p).has_value();
  EXPECT_LT(changes, 6u);  // stopped before the third round's end
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseDuringApplyTest,
                         testing::Values(CloseCase{"Yes", true, true, 1}, CloseCase{"No", false, false, 6}),
                         test::CaseName());

// The map of the plan's network in the dialog, pc0 10.77.1.1/24 with the gateway 10.77.1.254:
// two devices selected (the first at 10.77.1.20, the second new at the factory address), two
// more listed (one at 10.77.1.30, one at 10.77.1.40 where a host of another MAC answers too) and
// a host in the neighbour table at 10.77.1.21.
class AssignMapTest : public testing::Test, protected test::FakeForm {
 protected:
  AssignMapTest() {
    report.addresses = {pc0};
    for (const auto& [last, address] : {std::pair<std::uint8_t, Ipv4Address>{1, "10.77.1.20"_ip},
                                        {2, "192.168.0.66"_ip},
                                        {3, "10.77.1.30"_ip},
                                        {4, "10.77.1.40"_ip}}) {
      Device d = test::AsDevice(test::Device(last, address));
      d.heardOn = pc0;
      state.devices.push_back(d);
    }
    neighbours = {{"10.77.1.21"_ip, *MacAddress::Read("52:54:00:aa:bb:cc"), 2},
                  {"10.77.1.40"_ip, *MacAddress::Read("52:54:00:12:34:56"), 2}};
  }
  std::unique_ptr<AssignDialog> Open() {
    const DeviceList selected{state.devices[0], state.devices[1]};
    auto d = std::make_unique<AssignDialog>(
        AssignContext{Context(), selected, AddressHolders(report, state.devices, neighbours)},
        PlanFields{"10.77.1.20", "255.255.255.0", "10.77.1.254", "", "", "", "0"});
    d->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    grid = d->findChild<QTableView*>("NetworkMapGrid");
    EXPECT_NE(grid, nullptr);
    return d;
  }
  // Clicked where the map paints the cell.
  void Click(Ipv4Address a) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(test::MapIndex(grid, a)).center());
  }

  const LocalAddress pc0{"pc0", 2, "10.77.1.1"_ip, "255.255.255.0"_ip, "10.77.1.254"_ip, {}};
  InterfaceReport report;
  std::vector<Neighbour> neighbours;
  QTableView* grid = nullptr;
};

struct CellCase {
  Ipv4Address address;
  CellKind kind;
  const char* said;
};

// Each cell painted in its kind's colour and read by a screen reader as what it holds; after
// Apply, a new address another host answers for on the link is that host's.
TEST_F(AssignMapTest, EachCellIsPaintedAndSaidAsWhatHoldsItAndTheLinksAnswersJoinIt) {
  auto d = Open();
  using K = CellKind;
  const CellCase cells[] = {
      {"10.77.1.1"_ip, K::Computer, "10.77.1.1: this computer's address (pc0)"},
      {"10.77.1.254"_ip, K::Gateway, "10.77.1.254: the gateway of pc0"},
      {"10.77.1.20"_ip, K::AsPlanned, "10.77.1.20: device 00 0E 0C 0A FF 01 (DORIX-100), planned to keep this address"},
      {"10.77.1.21"_ip, K::Host, "10.77.1.21: a host the computer has seen (52:54:00:aa:bb:cc)"},
      {"10.77.1.22"_ip, K::Planned, "10.77.1.22: planned for 00 0E 0C 0A FF 02, now at 192.168.0.66"},
      {"10.77.1.30"_ip, K::Device, "10.77.1.30: device 00 0E 0C 0A FF 03 (DORIX-100)"},
      {"10.77.1.40"_ip, K::Clash,
       "10.77.1.40: clash: device 00 0E 0C 0A FF 04 (DORIX-100), a host the computer has seen (52:54:00:12:34:56)"},
      {"10.77.1.23"_ip, K::Free, "10.77.1.23: free"},
  };
  for (const CellCase& c : cells) {
    const test::ShownCell shown = test::MapCellShown(grid, c.address);
    EXPECT_EQ(shown.said, c.said);
    EXPECT_EQ(shown.painted, c.kind) << c.said;
  }
  // Apply asks the links: another host answers for 10.77.1.22, which stays its.
  probe.Taken("10.77.1.22"_ip, *MacAddress::Read("52:54:00:99:88:77"));
  d->findChild<QPushButton*>("Apply")->click();
  const QString result = d->findChild<QTableView*>("Plan")->model()->index(1, 5).data().toString();
  EXPECT_TRUE(result.startsWith("Not sent: 10.77.1.22 is answered by another host, 52:54:00:99:88:77"))
      << result.toStdString();
  const test::ShownCell taken = test::MapCellShown(grid, "10.77.1.22"_ip);
  EXPECT_EQ(taken.said, "10.77.1.22: a host the computer has seen (52:54:00:99:88:77)");
  EXPECT_EQ(taken.painted, K::Host);
}

// A click on a free cell makes it the first address: the rows and the map follow. A click on a
// taken cell changes nothing.
TEST_F(AssignMapTest, AClickOnAFreeCellMakesItTheFirstAddress) {
  auto d = Open();
  auto* first = d->findChild<QLineEdit*>("FirstAddress");
  auto* plan = d->findChild<QTableView*>("Plan");
  Click("10.77.1.30"_ip);  // a device's
  EXPECT_EQ(first->text(), "10.77.1.20");
  Click("10.77.1.100"_ip);
  EXPECT_EQ(first->text(), "10.77.1.100");
  EXPECT_EQ(plan->model()->index(0, 3).data().toString(), "10.77.1.100");
  EXPECT_EQ(plan->model()->index(1, 3).data().toString(), "10.77.1.101");
  EXPECT_EQ(test::MapCellShown(grid, "10.77.1.101"_ip).painted, CellKind::Planned);
  EXPECT_EQ(test::MapCellShown(grid, "10.77.1.22"_ip).painted, CellKind::Free);
  EXPECT_EQ(test::MapCellShown(grid, "10.77.1.20"_ip).said,
            "10.77.1.20: device 00 0E 0C 0A FF 01 (DORIX-100), planned to move to 10.77.1.100");
  EXPECT_TRUE(endpoint.payloads.empty());  // nothing is sent until Apply
}

// From the keyboard: Tab from the last field reaches the map with the first free cell in focus,
// the status line says what the focus cell holds, the arrows move it, and Enter on a free cell
// makes it the first address (the dialog stays open: Enter is the map's).
TEST_F(AssignMapTest, TheKeyboardMovesOverTheMapAndEnterChoosesAFreeCell) {
  auto d = Open();
  QApplication::setActiveWindow(d.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
  auto* map = d->findChild<NetworkMapView*>("NetworkMapView");
  auto* status = map->findChild<QLabel*>("NetworkMapStatus");
  d->findChild<QLineEdit*>("RestartWait")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), grid);
  EXPECT_EQ(status->text(), "10.77.1.2: free");
  QTest::keyClick(grid, Qt::Key_Down);  // .18
  QTest::keyClick(grid, Qt::Key_Right);
  QTest::keyClick(grid, Qt::Key_Right);
  EXPECT_EQ(status->text(), "10.77.1.20: device 00 0E 0C 0A FF 01 (DORIX-100), planned to keep this address");
  QTest::keyClick(grid, Qt::Key_Enter);  // a device's: nothing
  EXPECT_EQ(d->findChild<QLineEdit*>("FirstAddress")->text(), "10.77.1.20");
  for (int i = 0; i < 3; ++i) QTest::keyClick(grid, Qt::Key_Right);
  EXPECT_EQ(status->text(), "10.77.1.23: free");
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
  ASSERT_NE(table->focusChild(), nullptr);
  EXPECT_EQ(table->focusChild()->text(QAccessible::Name), "10.77.1.23: free");
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(d->findChild<QLineEdit*>("FirstAddress")->text(), "10.77.1.23");
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), grid);
  EXPECT_EQ(status->text(), "10.77.1.23: planned for 00 0E 0C 0A FF 01, now at 10.77.1.20");
}

// A larger network is shown one /24 at a time: first the computer's, then the next with the
// button beside the caption (or Page Down), and the map follows a mask typed.
TEST_F(AssignMapTest, ALargerNetworkIsShownOneSlash24AtATime) {
  auto d = Open();
  auto* caption = d->findChild<QLabel*>("NetworkMapCaption");
  auto* next = d->findChild<QToolButton*>("NextBlock");
  auto* previous = d->findChild<QToolButton*>("PreviousBlock");
  EXPECT_EQ(caption->text(), "10.77.1.0/24");
  EXPECT_FALSE(next->isEnabled());
  d->findChild<QLineEdit*>("SubnetMask")->setText("255.255.252.0");
  EXPECT_EQ(caption->text(), "10.77.1.0/24 of 10.77.0.0/22 (2 of 4)");
  EXPECT_EQ(test::MapCellShown(grid, "10.77.1.1"_ip).painted, CellKind::Computer);
  ASSERT_TRUE(next->isEnabled());
  next->click();
  EXPECT_EQ(caption->text(), "10.77.2.0/24 of 10.77.0.0/22 (3 of 4)");
  EXPECT_EQ(test::MapCellShown(grid, "10.77.2.0"_ip).said,
            "10.77.2.0: not for a device: Alter refuses an address whose last part is 0");
  EXPECT_EQ(test::MapCellShown(grid, "10.77.2.1"_ip).said, "10.77.2.1: free");
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_PageDown);
  EXPECT_EQ(caption->text(), "10.77.3.0/24 of 10.77.0.0/22 (4 of 4)");
  EXPECT_EQ(test::MapCellShown(grid, "10.77.3.255"_ip).painted, CellKind::Broadcast);
  EXPECT_FALSE(next->isEnabled());
  previous->click();
  previous->click();
  previous->click();
  EXPECT_EQ(caption->text(), "10.77.0.0/24 of 10.77.0.0/22 (1 of 4)");
  EXPECT_EQ(test::MapCellShown(grid, "10.77.0.0"_ip).painted, CellKind::Network);
  EXPECT_FALSE(previous->isEnabled());
}

}  // namespace
}  // namespace dorix
