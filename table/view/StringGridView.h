#pragma once

#include <QTableView>

#include "table/ModelGrid.h"
#include "table/StringGridModel.h"

namespace dorix {

// The window's string grid: a table view over a StringGridModel whose row 0 shows as the
// column headings and column 0 as the row numbers, both fixed while the cells scroll.
// Moving the current cell, by mouse or keyboard, moves the grid's current row. Tab and
// Shift+Tab leave the table for the next or previous control; they never move between cells.
class StringGridView : public QTableView {
  Q_OBJECT
 public:
  explicit StringGridView(QWidget* parent = nullptr);

  ModelGrid& Grid() { return grid_; }
  const ModelGrid& Grid() const { return grid_; }

  // The colour of a cell that carries a warning.
  static constexpr unsigned kWarningColour = 0xFFC04D;

  // Widths as the grid counts columns: column 0 is the row-number column.
  void SetColWidths(const QList<int>& widths);
  void SetDefaultRowHeight(int height);

 signals:
  // The current cell moved by the keyboard (arrows, Page Up/Down, Home/End) without Shift or
  // Ctrl; a focus change alone moves nothing.
  void CurrentCellMovedByKey();
  // The mouse was pressed on a cell without Shift or Ctrl and released, wherever the drag went:
  // the current cell is where it ended, and it is highlighted.
  void CellReleased();
  // Enter on the current cell: the keyboard's double click.
  void CurrentCellActivatedByKey();
  // The copy key (Ctrl+C): the window copies whole device rows, not one cell's text.
  void CopyRequested();

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyPressEvent(QKeyEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  StringGridModel model_;
  ModelGrid grid_{model_};
  bool keyMove_ = false;
  bool pressedOnCell_ = false;
};

}  // namespace dorix
