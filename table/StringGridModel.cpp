/*
 * Keeps the grid's cells in one vector, row by row, and answers a Qt view from it. Writes come in
 * by grid numbers, are dropped when out of range, and end in Changed, which tells the view what to
 * read again. The view then asks through data and headerData, which add one to Qt's numbers to
 * reach the same cells.
 */
#include "table/StringGridModel.h"

#include <algorithm>

namespace dorix {

StringGridModel::StringGridModel(int gridColumns, int gridRows, QObject* parent)
    : QAbstractTableModel(parent), cols_(std::max(gridColumns, 1)), rows_(std::max(gridRows, 1)) {
  // At least one row and one column are kept, so the counts given to Qt never fall below zero.
  cells_.resize(static_cast<std::size_t>(rows_) * cols_);
}

QString StringGridModel::Text(int col, int row) const { return InRange(col, row) ? At(col, row).text : QString(); }

void StringGridModel::SetText(int col, int row, const QString& text) {
  if (!InRange(col, row)) return;
  At(col, row).text = text;
  Changed(col, row, {Qt::DisplayRole});
}

void StringGridModel::SetNote(int col, int row, const QString& note, bool warning) {
  if (!InRange(col, row)) return;
  At(col, row).note = note;
  At(col, row).warning = warning;
  Changed(col, row, {Qt::ToolTipRole, Qt::AccessibleDescriptionRole, kWarningRole});
}

QString StringGridModel::Note(int col, int row) const { return InRange(col, row) ? At(col, row).note : QString(); }

bool StringGridModel::Warning(int col, int row) const { return InRange(col, row) && At(col, row).warning; }

void StringGridModel::Changed(int col, int row, const QList<int>& roles) {
  // Cell (3, 0) is the view's column heading 2. The corner (0, 0) fits no branch, so a change
  // there is stored without a signal.
  if (row == 0 && col > 0) {
    emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
  } else if (col == 0 && row > 0) {
    emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
  } else if (row > 0 && col > 0) {
    const QModelIndex i = index(row - 1, col - 1);
    emit dataChanged(i, i, roles);
  }
}

void StringGridModel::SetGridRows(int rows) {
  rows = std::max(rows, 1);
  if (rows == rows_) return;
  if (rows > rows_) {
    // Qt wants its own row numbers, announced before the cells change: growing from 2 grid rows to
    // 5 inserts Qt rows 1 to 3. The width is fixed, so resizing at the end leaves earlier cells in
    // place.
    beginInsertRows({}, rows_ - 1, rows - 2);
    cells_.resize(static_cast<std::size_t>(rows) * cols_);
    rows_ = rows;
    endInsertRows();
  } else {
    // Going from 5 grid rows to 2 removes Qt rows 1 to 3.
    beginRemoveRows({}, rows - 1, rows_ - 2);
    cells_.resize(static_cast<std::size_t>(rows) * cols_);
    rows_ = rows;
    endRemoveRows();
  }
}

// A valid parent is a cell, and cells in a flat table have no children.
int StringGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_ - 1; }

int StringGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_ - 1; }

QVariant StringGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // At checks no range, so the index must lie within the present rows and columns.
  const Cell& cell = At(index.column() + 1, index.row() + 1);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return cell.text;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: return cell.note.isEmpty() ? QVariant() : QVariant(cell.note);
    case kWarningRole: return cell.warning;
    default: return {};
  }
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Horizontal section 2 reads cell (3, 0), vertical section 0 reads cell (0, 1). Text and Note
  // check the range, so a section beyond the grid gives an empty text.
  const int col = orientation == Qt::Horizontal ? section + 1 : 0;
  const int row = orientation == Qt::Horizontal ? 0 : section + 1;
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return Text(col, row);
  if ((role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) && !Note(col, row).isEmpty()) {
    return Note(col, row);
  }
  return {};
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // cells are never edited
}

}  // namespace dorix
