/*
 * Keeps the grid's texts in one vector and presents them to Qt views. Grid numbers run one higher
 * than Qt's, because the heading row and column count in the grid but are headers to Qt. Writes
 * and row changes emit the matching model signals, so attached views stay current.
 */
#include "platform/StringGridModel.h"

#include <algorithm>

namespace dorix {

StringGridModel::StringGridModel(int gridColumns, int gridRows, QObject* parent)
    : QAbstractTableModel(parent), cols_(std::max(gridColumns, 1)), rows_(std::max(gridRows, 1)) {
  cells_.resize(static_cast<std::size_t>(rows_) * cols_);
}

QString StringGridModel::Text(int col, int row) const {
  return InRange(col, row) ? At(col, row) : QString();
}

void StringGridModel::SetText(int col, int row, const QString& text) {
  if (!InRange(col, row)) return;
  At(col, row) = text;
  // The corner cell (0, 0) matches no branch: its text is stored without a signal, as it belongs
  // to neither header.
  if (row == 0 && col > 0) {
    emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
  } else if (col == 0 && row > 0) {
    emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
  } else if (row > 0 && col > 0) {
    const QModelIndex i = index(row - 1, col - 1);
    emit dataChanged(i, i, {Qt::DisplayRole});
  }
}

void StringGridModel::SetGridRows(int rows) {
  // The heading row stays even when zero rows are asked for.
  rows = std::max(rows, 1);
  if (rows == rows_) return;
  if (rows > rows_) {
    // Qt wants its own first and last row, inclusive: growing from 2 to 5 grid rows announces rows
    // 1 to 3.
    beginInsertRows({}, rows_ - 1, rows - 2);
    cells_.resize(static_cast<std::size_t>(rows) * cols_);
    rows_ = rows;
    endInsertRows();
  } else {
    beginRemoveRows({}, rows - 1, rows_ - 2);
    // Columns never change, so cutting the tail leaves the remaining texts in place.
    cells_.resize(static_cast<std::size_t>(rows) * cols_);
    rows_ = rows;
    endRemoveRows();
  }
}

int StringGridModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent gives 0.
  return parent.isValid() ? 0 : rows_ - 1;
}

int StringGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : cols_ - 1;
}

QVariant StringGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    return At(index.column() + 1, index.row() + 1);
  }
  return {};
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  if (orientation == Qt::Horizontal) return Text(section + 1, 0);
  return Text(0, section + 1);
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // cells are never edited
}

}  // namespace dorix
