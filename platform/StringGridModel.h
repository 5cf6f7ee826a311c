#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

#include "platform/StringGrid.h"

namespace dorix {

// Holds the grid's texts and shows them to a view: row 0 becomes the column headings,
// column 0 the row headings, and the cell (0, 0) is the empty corner.
class StringGridModel final : public QAbstractTableModel, public StringGrid {
  Q_OBJECT
 public:
  StringGridModel(int cols, int rows, QObject* parent = nullptr);

  QString Cells(int col, int row) const override;
  void SetCells(int col, int row, const QString& text) override;
  int RowCount() const override { return rows_; }
  void SetRowCount(int rows) override;
  int ColCount() const override { return cols_; }
  int Row() const override { return row_; }
  // The view reports its current row here; kept within the non-fixed rows.
  void SetRow(int row);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  bool InRange(int col, int row) const { return col >= 0 && col < cols_ && row >= 0 && row < rows_; }
  QString& At(int col, int row) { return cells_[static_cast<std::size_t>(row) * cols_ + col]; }
  const QString& At(int col, int row) const { return cells_[static_cast<std::size_t>(row) * cols_ + col]; }

  int cols_;
  int rows_;
  int row_ = 1;
  std::vector<QString> cells_;  // row by row
};

}  // namespace dorix
