/*
 * Shows a growing event log as a table that can be filtered, sorted and exported. The model copies
 * no events: it keeps a row count beside a reference to the log, and Followed brings that count
 * into line once the log has changed. The table reads the model through a sorting filter, so a row
 * of the table has to be mapped back before it names an event. Rows that come or go in the
 * filtered view refresh the count line, as does a new filter text.
 */
#include "app/EventsDialog.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "platform/SaveFile.h"
#include "ui_EventsDialog.h"

namespace dorix {
namespace {

constexpr int kEventChars = 48;  // the widest the event's column is made, in average characters

}  // namespace

EventsModel::EventsModel(const EventLog& log, QObject* parent)
    : QAbstractTableModel(parent), log_(log), rows_(static_cast<int>(log.Size())) {}

void EventsModel::Followed(std::size_t dropped) {
  // Capped as std::size_t before the cast, so a huge count cannot overflow int, then by the rows
  // known here: with 5 rows and 8 dropped, 5 go.
  const int gone = std::min(static_cast<int>(std::min<std::size_t>(dropped, kMaxLoggedEvents)), rows_);
  if (gone > 0) {
    beginRemoveRows({}, 0, gone - 1);
    rows_ -= gone;
    endRemoveRows();
  }
  // After the removal rows_ counts the old events still in the log, so what the log holds beyond
  // it is new. With 10,000 rows, 30 dropped and 30 taken, rows 0 to 29 go and rows 9,970 to 9,999
  // come.
  const int now = static_cast<int>(log_.Size());
  if (now > rows_) {
    beginInsertRows({}, rows_, now - 1);
    rows_ = now;
    endInsertRows();
  }
}

int EventsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int EventsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : eventcol::kCount; }

QVariant EventsModel::data(const QModelIndex& index, int role) const {
  // Judged by rows_, not by the log's size: until Followed has announced new events, the views do
  // not know of them.
  if (!index.isValid() || index.row() >= rows_) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  // The tooltip gives the same text as the cell, so an entry cut off by a narrow column can still
  // be read whole.
  return EventRowTexts(EventAt(index.row()))[static_cast<std::size_t>(index.column())];
}

QVariant EventsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= eventcol::kCount) return {};
  return QString::fromLatin1(kEventHeadings[static_cast<std::size_t>(section)]);
}

// c_ is declared before model_, so its log can be handed on here. The log and the box service are
// held by reference and have to outlive the dialog.
EventsDialog::EventsDialog(EventsContext context, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::EventsDialog>()), c_(std::move(context)), model_(c_.log) {
  ui_->setupUi(this);
  filtered_.setSourceModel(&model_);
  // -1 makes the filter look in all columns.
  filtered_.setFilterKeyColumn(-1);
  filtered_.setFilterCaseSensitivity(Qt::CaseInsensitive);
  connect(ui_->EventsFilter, &QLineEdit::textChanged, &filtered_, &QSortFilterProxyModel::setFilterFixedString);
  // Connected after the filter itself: slots run in the order they were connected, so the count is
  // taken from rows already filtered.
  connect(ui_->EventsFilter, &QLineEdit::textChanged, this, &EventsDialog::ShowCount);
  QTableView* table = ui_->EventsTable;
  table->setModel(&filtered_);
  // In the order they happened; a click on a heading sorts by it.
  table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  // Switching sorting on sorts at once by the header's indicator, so the -1 has to be set first;
  // it leaves the log's order.
  table->setSortingEnabled(true);
  const int average = table->fontMetrics().averageCharWidth();
  table->setColumnWidth(eventcol::kTime,
                        table->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-01 14:03:05  ")));
  table->setColumnWidth(eventcol::kEvent, kEventChars * average);
  table->setColumnWidth(eventcol::kMac, table->fontMetrics().horizontalAdvance(QStringLiteral("FF FF FF FF FF FF  ")));
  table->setColumnWidth(eventcol::kLabel, 18 * average);

  QCheckBox* notify = ui_->DesktopNotifications;
  // Set before toggled is connected, so that opening the dialog does not report a choice the user
  // never made.
  notify->setChecked(c_.notifying && c_.notificationsAvailable);
  notify->setEnabled(c_.notificationsAvailable);
  if (!c_.notificationsAvailable) {
    notify->setToolTip(QStringLiteral("This desktop has no notification area: the events are listed here only."));
  }
  connect(notify, &QCheckBox::toggled, this, [this](bool on) {
    if (c_.setNotifying) c_.setNotifying(on);
  });
  connect(ui_->ExportEvents, &QPushButton::clicked, this, &EventsDialog::ExportClick);
  connect(ui_->Close, &QPushButton::clicked, this, &QDialog::close);
  connect(&filtered_, &QAbstractItemModel::rowsInserted, this, &EventsDialog::ShowCount);
  connect(&filtered_, &QAbstractItemModel::rowsRemoved, this, &EventsDialog::ShowCount);
  ShowCount();
  table->scrollToBottom();
  ui_->EventsFilter->setFocus();
}

// Defined here, where Ui::EventsDialog is a complete type, as the unique_ptr needs to delete it.
EventsDialog::~EventsDialog() = default;

void EventsDialog::Followed(std::size_t dropped) {
  QTableView* table = ui_->EventsTable;
  // The list follows the newest events while it shows them; scrolled up, it stays where it is.
  const bool atEnd = table->verticalScrollBar()->value() == table->verticalScrollBar()->maximum();
  // The scroll position is read before this, since new rows move the maximum and the old end would
  // no longer count as the end. A list too short to scroll has value and maximum equal, so it
  // follows.
  model_.Followed(dropped);
  if (atEnd) table->scrollToBottom();
}

void EventsDialog::ShowCount() {
  const int all = model_.rowCount();
  const int shown = filtered_.rowCount();
  QString text = all == 1 ? QStringLiteral("1 event") : QStringLiteral("%1 events").arg(all);
  if (shown != all) text = QStringLiteral("%1 of %2 shown").arg(shown).arg(text);
  text += QStringLiteral(" (the last %L1 are kept while the window is open)").arg(kMaxLoggedEvents);
  ui_->EventsStatus->setText(text);
}

std::vector<const WatchEvent*> EventsDialog::ShownEvents() const {
  std::vector<const WatchEvent*> events;
  events.reserve(static_cast<std::size_t>(filtered_.rowCount()));
  for (int r = 0; r < filtered_.rowCount(); ++r) {
    // The pointers lead into the log, so they are to be used before it changes again.
    events.push_back(&model_.EventAt(filtered_.mapToSource(filtered_.index(r, 0)).row()));
  }
  return events;
}

void EventsDialog::ExportClick() {
  // Run after a watch's search under way, when the list may be closed by then.
  c_.guarded([self = QPointer<EventsDialog>(this)] {
    if (!self) return;
    const auto path = self->c_.dialogs.AskSavePath(QStringLiteral("dorix-events.csv"));
    // The dialog may be destroyed while the box waits, so the pointer is checked again; no path
    // means the user cancelled. The rows are gathered only after this, as they are listed at that
    // moment.
    if (!path || !self) return;
    SaveFileAtomically(*path, EventsCsv(self->ShownEvents()), QStringLiteral("The events"));
  });
}

}  // namespace dorix
