/*
 * Carries a grid's selection, current cell and scroll position over a change of its rows by tying
 * them to MACs instead of row numbers. The constructor must run while the view still shows the old
 * list. Restore looks each MAC up in the new list and writes the state back, so the model must
 * hold the new rows by then.
 */
#include "app/TableKeep.h"

#include <QScrollBar>
#include <algorithm>
#include <map>
#include <unordered_map>

namespace dorix {
namespace {

// Adds rows [first, last] with these columns, each run of neighbouring columns as one range.
void SelectRows(QItemSelection& selection, const QAbstractItemModel* model, int first, int last,
                const std::vector<int>& columns) {
  // Needs ascending columns: {0, 1, 2, 5} gives the ranges 0 to 2 and 5 to 5.
  for (std::size_t i = 0; i < columns.size();) {
    std::size_t j = i;
    while (j + 1 < columns.size() && columns[j + 1] == columns[j] + 1) ++j;
    selection.select(model->index(first, columns[i]), model->index(last, columns[j]));
    i = j + 1;
  }
}

}  // namespace

TableKeep::TableKeep(StringGridView& view, const DeviceList& devices) : view_(view) {
  const QItemSelectionModel* selection = view.selectionModel();
  std::map<int, std::vector<int>> columnsByRow;
  for (const QModelIndex& i : selection->selectedIndexes()) columnsByRow[i.row()].push_back(i.column());
  for (auto& [row, columns] : columnsByRow) {
    // The selection lists its cells in no promised order; SelectRows and the comparison of rows in
    // Restore rely on sorted columns.
    std::sort(columns.begin(), columns.end());
    if (row < static_cast<int>(devices.size())) {
      selected_.emplace_back(devices[static_cast<std::size_t>(row)].Mac(), std::move(columns));
    } else {
      // A row past the devices has no MAC, so Restore puts it on the model's last row.
      emptyRowSelected_ = true;
      emptyRowColumns_ = std::move(columns);
    }
  }
  const QModelIndex current = selection->currentIndex();
  if (current.isValid()) {
    currentColumn_ = current.column();
    if (current.row() < static_cast<int>(devices.size())) {
      currentMac_ = devices[static_cast<std::size_t>(current.row())].Mac();
    }
  }
  // -1 when no row lies at the top edge: top_ then stays empty and Restore uses the plain scroll
  // value.
  topRow_ = view.rowAt(0);
  if (topRow_ >= 0 && topRow_ < static_cast<int>(devices.size()))
    top_ = devices[static_cast<std::size_t>(topRow_)].Mac();
  vertical_ = view.verticalScrollBar()->value();
  horizontal_ = view.horizontalScrollBar()->value();
}

void TableKeep::Restore(const DeviceList& devices) {
  std::unordered_map<MacAddress, int> rowOf;
  rowOf.reserve(devices.size());
  for (std::size_t i = 0; i < devices.size(); ++i) rowOf.emplace(devices[i].Mac(), static_cast<int>(i));
  const QAbstractItemModel* model = view_.model();
  const int emptyRow = model->rowCount() - 1;

  // Neighbouring rows with the same columns make one range: a whole table selected stays one.
  std::vector<std::pair<int, const std::vector<int>*>> rows;
  for (const auto& [mac, columns] : selected_) {
    if (const auto at = rowOf.find(mac); at != rowOf.end()) rows.emplace_back(at->second, &columns);
  }
  if (emptyRowSelected_ && emptyRow >= 0) rows.emplace_back(emptyRow, &emptyRowColumns_);
  // selected_ follows the old rows; merging neighbours needs the new order.
  std::sort(rows.begin(), rows.end());
  QItemSelection selection;
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1].first == rows[j].first + 1 && *rows[j + 1].second == *rows[i].second) ++j;
    SelectRows(selection, model, rows[i].first, rows[j].first, *rows[i].second);
    i = j + 1;
  }

  QItemSelectionModel* selectionModel = view_.selectionModel();
  if (currentColumn_ >= 0) {
    int row = emptyRow;
    if (currentMac_) {
      const auto at = rowOf.find(*currentMac_);
      // -1 skips the current cell of a device that is gone.
      row = at != rowOf.end() ? at->second : -1;
    }
    if (row >= 0) selectionModel->setCurrentIndex(model->index(row, currentColumn_), QItemSelectionModel::NoUpdate);
  }
  selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);

  int vertical = vertical_;
  if (top_) {
    if (const auto at = rowOf.find(*top_); at != rowOf.end()) {
      // The bar counts rows or pixels by mode. A top device moved from row 10 to 7 lowers it by 3,
      // or by 72 with rows 24 pixels high.
      const int step = view_.verticalScrollMode() == QAbstractItemView::ScrollPerItem ? 1 : view_.rowHeight(0);
      vertical += (at->second - topRow_) * step;
    }
  }
  // Comes last because setting the current cell can itself scroll the view.
  view_.verticalScrollBar()->setValue(vertical);
  view_.horizontalScrollBar()->setValue(horizontal_);
}

}  // namespace dorix
