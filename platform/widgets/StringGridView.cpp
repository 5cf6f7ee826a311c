/*
 * Shows a grid model in a read-only table view and passes the view's current row on to that model.
 * A flag raised while the base class handles a key press lets currentChanged tell keyboard moves
 * from others and signal only those.
 */
#include "platform/widgets/StringGridView.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace dorix {

StringGridView::StringGridView(QWidget* parent) : QTableView(parent), model_(10, 2) {
  setModel(&model_);
  horizontalHeader()->setSectionsClickable(false);
  verticalHeader()->setSectionsClickable(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setHighlightSections(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void StringGridView::SetColWidths(const QList<int>& widths) {
  // The first width goes to the row headings, so widths[1] sets Qt's column 0.
  if (!widths.isEmpty()) verticalHeader()->setFixedWidth(widths.front());
  for (int c = 1; c < widths.size(); ++c) setColumnWidth(c - 1, widths[c]);
}

void StringGridView::SetDefaultRowHeight(int height) {
  // Lowered first, so the minimum cannot hold rows taller than asked.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(height);
  horizontalHeader()->setFixedHeight(height);
}

void StringGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // View row 0 is grid row 1; an invalid index leaves the stored row alone.
  if (current.isValid()) model_.SetRow(current.row() + 1);
  if (keyMove_ && current.isValid() && current != previous) emit CurrentCellMovedByKey();
}

void StringGridView::keyPressEvent(QKeyEvent* event) {
  keyMove_ = true;
  QTableView::keyPressEvent(event);
  keyMove_ = false;
}

}  // namespace dorix
