// The window as keyboard and mouse users drive it, and the message boxes as they see them,
// on the offscreen platform.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <set>

#include "app/AssignDialog.h"
#include "platform/widgets/QtPlatform.h"
#include "table/DeviceTable.h"
#include "table/view/StringGridView.h"
#include "tests/Bytes.h"
#include "tests/Records.h"
#include "tests/Wait.h"
#include "tests/WindowHarness.h"

namespace dorix {
namespace {

using test::WindowHarness;

// The window shown and active, with three devices listed: 10.0.0.1, 10.0.0.2 and 10.0.0.3.
class DriveTest : public testing::Test {
 protected:
  void SetUp() override {
    h.form->resize(772, 558);
    h.form->show();
    QApplication::setActiveWindow(h.form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.form.get()));
    grid = h.Get<StringGridView>("StringGrid");
    ASSERT_EQ(grid->Grid().RowCount(), 5);
  }
  QPoint Cell(int row, int column = col::kAddress) const {
    return grid->visualRect(grid->model()->index(row - 1, column - 1)).center();
  }
  QString Focused() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : ""; }
  // The selected device, as the panel shows it.
  QString SelectedMac() const { return h.Edit("MacS")->text(); }
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &e);
  }

  test::DevicesWindow devices{
      {test::Device(1, {10, 0, 0, 1}), test::Device(2, {10, 0, 0, 2}), test::Device(3, {10, 0, 0, 3})}};
  WindowHarness& h = devices.h;
  StringGridView* grid = nullptr;
};

TEST_F(DriveTest, TabLeavesTheTableAndOnlyAKeyboardMoveSelects) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Cell(1));
  ASSERT_EQ(SelectedMac(), "00 0E 0C 0A FF 01");
  h.Edit("IP4")->setText("99");  // the user edits the panel

  QTest::keyClick(grid, Qt::Key_Tab);
  EXPECT_EQ(Focused(), "RadioButton1");  // the next control of the tab order, not the next cell
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(Focused(), "StringGrid");
  QTest::keyClick(grid, Qt::Key_Backtab);
  EXPECT_EQ(Focused(), "ExitFrm");  // STOP is hidden
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(Focused(), "StringGrid");
  // Focus came and went: nothing moved, and what the user typed is still there.
  EXPECT_EQ(h.Edit("IP4")->text(), "99");
  EXPECT_EQ(SelectedMac(), "00 0E 0C 0A FF 01");

  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(SelectedMac(), "00 0E 0C 0A FF 02");
  EXPECT_EQ(h.Edit("IP4")->text(), "2");
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(h.Edit("IP4")->text(), "3");
  QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(SelectedMac(), "00 0E 0C 0A FF 01");
  QTest::keyClick(grid, Qt::Key_PageDown);  // onto the empty last row: the panel stays
  EXPECT_EQ(SelectedMac(), "00 0E 0C 0A FF 01");
  QTest::keyClick(grid, Qt::Key_Up);
  EXPECT_EQ(SelectedMac(), "00 0E 0C 0A FF 03");
  EXPECT_EQ(grid->Grid().Row(), 3);
}

TEST_F(DriveTest, EnterOpensTheCurrentDevicesPage) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Cell(2));
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(h.shell->urls, QStringList{"http://10.0.0.2:80"});
}

TEST_F(DriveTest, DragFromOneRowToAnotherSelectsTheDeviceWhereItEnds) {
  Mouse(QEvent::MouseButtonPress, Cell(1), Qt::LeftButton);
  Mouse(QEvent::MouseMove, Cell(2), Qt::LeftButton);
  Mouse(QEvent::MouseMove, Cell(3), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Cell(3), Qt::NoButton);
  EXPECT_EQ(grid->Grid().Row(), 3);
  EXPECT_EQ(SelectedMac(), "00 0E 0C 0A FF 03");
  EXPECT_EQ(h.Edit("MacS")->text(), "00 0E 0C 0A FF 03");
  EXPECT_EQ(h.Edit("IP4")->text(), "3");
  EXPECT_TRUE(grid->selectionModel()->isSelected(grid->model()->index(2, col::kAddress - 1)));

  // And back up, ending on the first row.
  Mouse(QEvent::MouseButtonPress, Cell(3), Qt::LeftButton);
  Mouse(QEvent::MouseMove, Cell(1), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Cell(1), Qt::NoButton);
  EXPECT_EQ(SelectedMac(), "00 0E 0C 0A FF 01");
  EXPECT_TRUE(grid->selectionModel()->isSelected(grid->model()->index(0, col::kAddress - 1)));
}

// The real boxes, as they come up: caption, icon, one OK button, the text as plain text.
// --- several devices: the selection, the table's menu, the address plan ---------------------

std::set<int> SelectedRows(StringGridView* grid) {
  std::set<int> rows;
  for (const QModelIndex& i : grid->selectionModel()->selectedIndexes()) rows.insert(i.row() + 1);
  return rows;
}

// The items of the menu that `open` brings up ("Copy", "Export... (disabled)"), then closes it.
QStringList MenuOpenedBy(const std::function<void()>& open) {
  QStringList items;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions()) {
      if (!a->isSeparator()) items << a->text() + (a->isEnabled() ? "" : " (disabled)");
    }
    menu->close();
  });
  open();
  return items;
}

TEST_F(DriveTest, CtrlAndShiftClicksSelectSeveralDevicesAndOnlyAPlainClickFillsThePanel) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Cell(1));
  h.Edit("IP4")->setText("99");  // the user edits the panel
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(3));
  EXPECT_EQ(SelectedRows(grid), (std::set<int>{1, 3}));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, Cell(2));
  EXPECT_TRUE(SelectedRows(grid).contains(1) && SelectedRows(grid).contains(2));  // a range to this one
  EXPECT_EQ(SelectedMac(), "00 0E 0C 0A FF 01");
  EXPECT_EQ(h.Edit("IP4")->text(), "99");  // what was typed stays
  QTest::keyClick(grid, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(h.Edit("IP4")->text(), "99");
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(SelectedRows(grid).contains(1) && SelectedRows(grid).contains(3));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(2));  // drops the whole row
  EXPECT_FALSE(SelectedRows(grid).contains(2));
  EXPECT_TRUE(SelectedRows(grid).contains(1) && SelectedRows(grid).contains(3));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Cell(2));
  EXPECT_EQ(SelectedRows(grid), std::set<int>{2});
  EXPECT_EQ(SelectedMac(), "00 0E 0C 0A FF 02");
}

// Ctrl+click on a row of which only some cells are selected takes the whole row; on a whole
// row it drops it.
TEST_F(DriveTest, CtrlClickCompletesAPartlySelectedRowAndDropsAWholeOne) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Cell(2));
  QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);  // two cells of row 2
  ASSERT_FALSE(grid->selectionModel()->isRowSelected(1, {}));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(2, col::kMac));
  EXPECT_TRUE(grid->selectionModel()->isRowSelected(1, {}));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(2, col::kMac));
  EXPECT_FALSE(SelectedRows(grid).contains(2));
}

// Ctrl+Shift+A follows the selection, whether or not the table's menu has been open: a menu
// opened on the empty last row once must not leave it disabled.
TEST_F(DriveTest, AssignAddressesKeyFollowsTheSelectionNotTheLastMenu) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Cell(4));  // the empty last row
  const QStringList items = MenuOpenedBy([&] {
    QContextMenuEvent e(QContextMenuEvent::Mouse, Cell(4), grid->viewport()->mapToGlobal(Cell(4)));
    QApplication::sendEvent(grid->viewport(), &e);
  });
  EXPECT_TRUE(items.contains("Assign addresses... (disabled)")) << items.join(", ").toStdString();
  QApplication::setActiveWindow(h.form.get());  // the window the menu came from is active again
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Cell(2));
  EXPECT_TRUE(h.form->findChild<QAction*>("AssignAddresses")->isEnabled());
  bool opened = false;
  QTimer::singleShot(0, [&] {
    if (auto* dialog = h.form->findChild<AssignDialog*>()) {
      opened = true;
      dialog->done(QDialog::Rejected);
    }
  });
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(opened);
}

// A right click inside the selection keeps it, so Copy copies all of it; opening the menu never
// overwrites the panel. From the keyboard the menu key and Shift+F10 open the same menu.
TEST_F(DriveTest, MenuInsideTheSelectionKeepsItAndThePanelAndOffersAssignAddresses) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Cell(1));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(3));
  h.Edit("IP4")->setText("99");
  const QStringList items = MenuOpenedBy([&] {
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, Cell(3));
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, Cell(3));
    QContextMenuEvent e(QContextMenuEvent::Mouse, Cell(3), grid->viewport()->mapToGlobal(Cell(3)));
    QApplication::sendEvent(grid->viewport(), &e);
  });
  EXPECT_TRUE(items.contains("Assign addresses...")) << items.join(", ").toStdString();
  EXPECT_EQ(SelectedRows(grid), (std::set<int>{1, 3}));
  EXPECT_EQ(h.Edit("IP4")->text(), "99");
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().count('\n'), 3);  // the headings and both rows

  grid->setFocus();
  const QStringList byKey = MenuOpenedBy([&] { QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier); });
  EXPECT_TRUE(byKey.contains("Assign addresses...")) << byKey.join(", ").toStdString();
  EXPECT_EQ(h.Edit("IP4")->text(), "99");
}

// The plan dialog by keyboard alone: Ctrl+A, Ctrl+Shift+A, the fields, Tab to Apply, Space; every
// control named by its caption; the results in the Plan table and the main table searched again.
TEST_F(DriveTest, AssignAddressesByKeyboardFromOpeningToApplyAndItsResults) {
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  QStringList names, problems;
  QString refusalBefore, statusAfter, firstNewAddress;
  QStringList results;
  QString statusName;
  // Should anything below go wrong, the dialog still closes, and the test ends.
  QTimer::singleShot(10000, [&] {
    if (auto* stuck = h.form->findChild<AssignDialog*>()) {
      problems << "still open after 10 s";
      stuck->done(QDialog::Rejected);
    }
  });
  QTimer::singleShot(0, [&] {
    auto* dialog = h.form->findChild<AssignDialog*>();
    if (dialog) QApplication::setActiveWindow(dialog);  // as a desktop activates a new modal dialog
    if (!dialog || !QTest::qWaitForWindowActive(dialog)) {
      problems << "no dialog";
      if (dialog) dialog->done(QDialog::Rejected);
      return;
    }
    if (dialog->windowTitle() != "Assign addresses") problems << dialog->windowTitle();
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      if (!label->buddy()) continue;
      const QString caption = label->text().remove('&');
      names << caption;
      const QString name = QAccessible::queryAccessibleInterface(label->buddy())->text(QAccessible::Name);
      if (name != caption) problems << caption + " named " + name;
    }
    auto* plan = dialog->findChild<QTableView*>("Plan");
    if (QAccessible::queryAccessibleInterface(plan)->text(QAccessible::Name) != "Plan") problems << "plan unnamed";
    if (QApplication::focusWidget()->objectName() != "FirstAddress")
      problems << "focus on " + QApplication::focusWidget()->objectName();
    // Keyboard only: the first address, the first terminal ID and no restart wait.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "10.0.0.300");
    refusalBefore = dialog->findChild<QLabel*>("PlanStatus")->text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClicks(QApplication::focusWidget(), "20");
    for (int i = 0; i < 5; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "100");  // First terminal ID
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "0");  // Restart wait (s)
    firstNewAddress = plan->model()->index(0, 3).data().toString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // the network map
    if (QApplication::focusWidget()->objectName() != "NetworkMapGrid")
      problems << "Tab reached " + QApplication::focusWidget()->objectName() + " after the fields";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // the plan
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // Apply
    if (QApplication::focusWidget()->objectName() != "Apply")
      problems << "Tab reached " + QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    statusAfter = dialog->findChild<QLabel*>("PlanStatus")->text();
    statusName =
        QAccessible::queryAccessibleInterface(dialog->findChild<QLabel*>("PlanStatus"))->text(QAccessible::Name);
    for (int r = 0; r < plan->model()->rowCount(); ++r) results << plan->model()->index(r, 5).data().toString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
  EXPECT_EQ(names, (QStringList{"First address", "Subnet mask", "Gateway", "Software IP", "Software Port",
                                "First terminal ID", "Restart wait (s)"}));
  EXPECT_TRUE(refusalBefore.contains("\"First address\" is not an address")) << refusalBefore.toStdString();
  EXPECT_EQ(firstNewAddress, "10.0.0.20");
  // The fake devices answer with their old settings: the change did not take, in any round.
  EXPECT_EQ(results, QStringList(3, "Not applied"));
  EXPECT_EQ(statusAfter, "0 confirmed, 3 not applied, in 3 rounds");
  EXPECT_EQ(statusName, statusAfter);  // what a screen reader reads is the text itself
  EXPECT_EQ(grid->Grid().DeviceRowCount(), 3);
}

struct BoxCase {
  const char* name;
  bool error;
  QMessageBox::Icon icon;
};
DORIX_PRINTS_NAME(BoxCase)

class BoxTest : public testing::TestWithParam<BoxCase> {};

TEST_P(BoxTest, LooksAsTheProgramsBoxesDo) {
  const QString text = "<b>not bold</b> & 10.0.0.1";
  QString caption, shown;
  QMessageBox::Icon icon = QMessageBox::Question;
  QStringList buttons;
  Qt::TextFormat format = Qt::RichText;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = true;
    caption = box->windowTitle();
    icon = box->icon();
    shown = box->text();
    format = box->textFormat();
    for (const QAbstractButton* b : box->buttons()) buttons << b->text().remove('&');
    QTest::keyClick(box, Qt::Key_Return);  // OK is the default
  });
  QtDialogs dialogs;
  if (GetParam().error) {
    dialogs.ShowError(text);
  } else {
    dialogs.ShowMessage(text);
  }
  ASSERT_TRUE(seen);
  EXPECT_EQ(caption, "DORIX Search");
  EXPECT_EQ(icon, GetParam().icon);
  EXPECT_EQ(shown, text);
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(buttons, QStringList{"OK"});
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxTest,
                         testing::Values(BoxCase{"Message", false, QMessageBox::NoIcon},
                                         BoxCase{"Error", true, QMessageBox::Critical}),
                         test::CaseName());

}  // namespace
}  // namespace dorix
