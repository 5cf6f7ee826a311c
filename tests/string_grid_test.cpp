/*
 * Checks the table's text grid at three levels: the wrapper ModelGrid, the model StringGridModel
 * and the view StringGridView. Grid coordinates go column first and count the fixed heading row 0
 * and column 0, whereas model indexes go row first and count from the first cell after the
 * headings. The view tests share a fixture with three rows under the heading, send real mouse and
 * key events, and then read the result back through the grid.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "table/view/StringGridView.h"

namespace dorix {
namespace {

// Ten columns and two rows make 0 to 9 and 0 to 1 valid, so 10 and 2 are the first positions past
// the end.
TEST(ModelGridTest, CellsOutsideTheGridAreEmptyAndNotWritten) {
  StringGridModel model(10, 2);
  ModelGrid grid(model);
  grid.SetCellText(10, 0, "x");
  grid.SetCellText(0, 2, "x");
  grid.SetCellText(-1, 1, "x");
  EXPECT_EQ(grid.CellText(10, 0), "");
  EXPECT_EQ(grid.CellText(0, 2), "");
  EXPECT_EQ(grid.CellText(-1, 1), "");
}

// Rows 2 and 3 are cut off and added again: their old text must not return with them.
TEST(ModelGridTest, RowsCutOffComeBackEmpty) {
  StringGridModel model(10, 2);
  ModelGrid grid(model);
  grid.SetRowCount(4);
  grid.SetCellText(3, 2, "192.168.0.1");
  grid.SetCellText(3, 3, "10.0.0.1");
  grid.SetRowCount(2);
  grid.SetRowCount(4);
  EXPECT_EQ(grid.CellText(3, 2), "");
  EXPECT_EQ(grid.CellText(3, 3), "");
  EXPECT_EQ(grid.RowCount(), 4);
}

TEST(StringGridModelTest, FixedRowAndColumnAreTheViewsHeadings) {
  StringGridModel grid(10, 3);
  grid.SetText(3, 0, "IP Address");
  grid.SetText(0, 2, "2");
  grid.SetText(3, 2, "10.0.0.1");
  EXPECT_EQ(grid.rowCount(), 2);
  EXPECT_EQ(grid.columnCount(), 9);
  // Section 2 is grid column 3, because the fixed column 0 is not among the model's columns.
  EXPECT_EQ(grid.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "IP Address");
  EXPECT_EQ(grid.headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), "2");
  EXPECT_EQ(grid.data(grid.index(1, 2), Qt::DisplayRole).toString(), "10.0.0.1");
  EXPECT_FALSE(grid.flags(grid.index(1, 2)) & Qt::ItemIsEditable);
}

TEST(ModelGridTest, CurrentRowStaysWithinTheRows) {
  StringGridModel model(10, 5);
  ModelGrid grid(model);
  grid.SetRow(4);
  // Row 4 no longer exists once two rows are left, so the current row falls back to the last one,
  // 1.
  grid.SetRowCount(2);
  EXPECT_EQ(grid.Row(), 1);
}

class StringGridViewTest : public testing::Test {
 protected:
  StringGridViewTest() {
    grid.Grid().SetRowCount(4);
    for (int r = 1; r < 4; ++r) grid.Grid().SetCellText(6, r, QString("row %1").arg(r));
    grid.resize(600, 200);
    grid.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
  }
  // Takes grid coordinates, so CellCentre(2, 3) is model row 2, column 1.
  QPoint CellCentre(int col, int row) { return grid.visualRect(grid.model()->index(row - 1, col - 1)).center(); }
  StringGridView grid;
};

TEST_F(StringGridViewTest, ClickMakesTheCellsRowCurrent) {
  QSignalSpy clicked(&grid, &QAbstractItemView::clicked);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(2, 3));
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(grid.Grid().Row(), 3);
}

TEST_F(StringGridViewTest, KeyboardMoveReportsTheNewCurrentRow) {
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(2, 1));
  QSignalSpy moved(&grid, &StringGridView::CurrentCellMovedByKey);
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(moved.count(), 1);
  EXPECT_EQ(grid.Grid().Row(), 2);
}

TEST_F(StringGridViewTest, MenuKeyOpensTheMenuAtTheCurrentCell) {
  grid.setContextMenuPolicy(Qt::CustomContextMenu);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(2, 3));
  QSignalSpy requested(&grid, &QWidget::customContextMenuRequested);
  // The event's own point, (1, 1), is far from the current cell; only a menu placed by that cell
  // gives model row 2, which is grid row 3.
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1), grid.mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(&grid, &menuKey);
  ASSERT_EQ(requested.count(), 1);
  EXPECT_EQ(grid.indexAt(requested.at(0).at(0).toPoint()).row(), 2);
}

TEST_F(StringGridViewTest, CellsCannotBeEdited) {
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(6, 1));
  QTest::keyClicks(&grid, "typed");
  EXPECT_EQ(grid.Grid().CellText(6, 1), "row 1");
  EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
}

}  // namespace
}  // namespace dorix
