#include "table/view/StringGridView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace dorix {
namespace {

// A cell with a warning is painted in amber, which navy text stays readable on; a selected
// one keeps the selection's colours.
class WarningDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(StringGridModel::kWarningRole).toBool())
      option->backgroundBrush = QColor(QRgb(StringGridView::kWarningColour));
  }
};

}  // namespace

StringGridView::StringGridView(QWidget* parent) : QTableView(parent), model_(10, 2) {
  setModel(&model_);
  setItemDelegate(new WarningDelegate(this));
  horizontalHeader()->setSectionsClickable(false);
  verticalHeader()->setSectionsClickable(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setHighlightSections(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // Shift extends a range, Ctrl adds or drops single cells, Ctrl+A takes every one: the
  // selected devices are the rows of the selected cells.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Tab belongs to the window's tab order: a table that keeps it traps the keyboard.
  setTabKeyNavigation(false);
}

void StringGridView::SetColWidths(const QList<int>& widths) {
  if (!widths.isEmpty()) verticalHeader()->setFixedWidth(widths.front());
  for (int c = 1; c < widths.size(); ++c) setColumnWidth(c - 1, widths[c]);
}

void StringGridView::SetDefaultRowHeight(int height) {
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(height);
  horizontalHeader()->setFixedHeight(height);
}

void StringGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (current.isValid()) grid_.SetRow(current.row() + 1);
  if (keyMove_ && current.isValid() && current != previous) emit CurrentCellMovedByKey();
}

void StringGridView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    emit CopyRequested();
    event->accept();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
    emit CurrentCellActivatedByKey();
    event->accept();
    return;
  }
  // Shift+F10 is the menu key's other form; only some platforms make it a menu request.
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier &&
      contextMenuPolicy() == Qt::CustomContextMenu) {
    emit customContextMenuRequested(currentIndex().isValid() ? visualRect(currentIndex()).center() : QPoint());
    event->accept();
    return;
  }
  // A move selects the device it lands on (Ctrl+Home as Home does); Shift only extends the
  // selection.
  keyMove_ = !(event->modifiers() & Qt::ShiftModifier);
  QTableView::keyPressEvent(event);
  keyMove_ = false;
}

QItemSelectionModel::SelectionFlags StringGridView::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const {
  // From the keyboard Ctrl only moves further (Ctrl+Home, Ctrl+End), as it did before Ctrl+click
  // picked single rows: the cell moved to is selected alone.
  if (event && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    if ((key->modifiers() & Qt::ControlModifier) && !(key->modifiers() & Qt::ShiftModifier) &&
        key->key() != Qt::Key_Space && key->key() != Qt::Key_A) {
      return QItemSelectionModel::ClearAndSelect;
    }
  }
  // Ctrl+click takes or drops a whole device row, not one cell of it: a row that is all selected
  // is dropped, any other (partly selected by Shift and the arrows, say) is taken whole.
  if (event && event->type() == QEvent::MouseButtonPress &&
      (static_cast<const QMouseEvent*>(event)->modifiers() & Qt::ControlModifier) && index.isValid()) {
    const bool whole = selectionModel()->isRowSelected(index.row(), index.parent());
    return (whole ? QItemSelectionModel::Deselect : QItemSelectionModel::Select) | QItemSelectionModel::Rows;
  }
  return QTableView::selectionCommand(index, event);
}

void StringGridView::mousePressEvent(QMouseEvent* event) {
  // A plain click selects a device; with Shift or Ctrl it only changes the selection.
  pressedOnCell_ = event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid() &&
                   !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
  QTableView::mousePressEvent(event);
}

void StringGridView::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !pressedOnCell_) return;
  pressedOnCell_ = false;
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return;
  // A drag leaves the current cell where it ended; it must be highlighted, so the panel never
  // shows a device that is not.
  if (!selectionModel()->isSelected(current)) selectionModel()->select(current, QItemSelectionModel::Select);
  emit CellReleased();
}

bool StringGridView::event(QEvent* event) {
  // From the keyboard (the menu key, Shift+F10) the menu is about the current cell, wherever
  // the pointer is.
  if (event->type() == QEvent::ContextMenu && contextMenuPolicy() == Qt::CustomContextMenu &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid()) {
    emit customContextMenuRequested(visualRect(currentIndex()).center());  // viewport coordinates, as the mouse gives
    event->accept();
    return true;
  }
  return QTableView::event(event);
}

}  // namespace dorix
