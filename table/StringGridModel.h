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
  // Rows added at the end are empty; rows cut off lose their texts and notes.
  void SetGridRows(int rows);
  // A cell's tooltip and accessible description; a warning is shown in the warning colour.
  void SetNote(int col, int row, const QString& note, bool warning);
  QString Note(int col, int row) const;
  bool Warning(int col, int row) const;

  // True for a cell that carries a warning; the view gives it the warning colour.
  static constexpr int kWarningRole = Qt::UserRole + 1;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  bool InRange(int col, int row) const { return col >= 0 && col < cols_ && row >= 0 && row < rows_; }
  struct Cell {
    QString text;
    QString note;
    bool warning = false;
  };
  Cell& At(int col, int row) { return cells_[static_cast<std::size_t>(row) * cols_ + col]; }
  const Cell& At(int col, int row) const { return cells_[static_cast<std::size_t>(row) * cols_ + col]; }
  void Changed(int col, int row, const QList<int>& roles);

  int cols_;
  int rows_;
  std::vector<Cell> cells_;  // row by row
};

}  // namespace dorix
