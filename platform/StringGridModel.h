#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

namespace dorix {

// The texts of the window's string grid, shown to a table view: the grid's row 0 becomes the
// view's column headings and its column 0 the row headings, so Qt's rowCount() and
// columnCount() are one less than the grid's. The logic reads and writes the grid through
// ModelGrid, never by Qt's numbers.
class StringGridModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  StringGridModel(int gridColumns, int gridRows, QObject* parent = nullptr);

  // By the grid's own numbers: row 0 holds the headings, column 0 the row numbers. Outside the
  // grid nothing is read or written.
  QString Text(int col, int row) const;
  void SetText(int col, int row, const QString& text);
  int GridRows() const { return rows_; }
  int GridColumns() const { return cols_; }
  // Rows added at the end are empty; rows cut off lose their texts.
  void SetGridRows(int rows);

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
  std::vector<QString> cells_;  // row by row
};

}  // namespace dorix
