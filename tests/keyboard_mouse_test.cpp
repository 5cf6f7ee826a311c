// The window as keyboard and mouse users drive it, and the message boxes as they see them,
// on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "table/DeviceTable.h"
#include "platform/widgets/QtPlatform.h"
#include "table/view/StringGridView.h"
#include "tests/Bytes.h"
#include "tests/Wait.h"
#include "tests/Records.h"
#include "tests/WindowHarness.h"

namespace dorix {
namespace {

using test::WindowHarness;

// The window shown and active, with three devices listed: 10.0.0.1, 10.0.0.2 and 10.0.0.3.
class DriveTest : public testing::Test {
 protected:
  void SetUp() override {
    h.form->resize(772, 539);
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

  test::DevicesWindow devices{{test::Device(1, {10, 0, 0, 1}), test::Device(2, {10, 0, 0, 2}),
                               test::Device(3, {10, 0, 0, 3})}};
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
