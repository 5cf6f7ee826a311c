/*
 * Lists journal entries, narrows them by the filter fields, and exports or undoes them. Reload
 * reads a fresh history and passes on to Refilter, which rebuilds the model's rows, the status
 * line and the state of the buttons. The model holds a pointer to the dialog's entries and indexes
 * into them, so a new history has to be followed by a new row list. An undo runs inside one call
 * with running_ set: the flag turns the buttons off and makes closing a request to stop, which the
 * undo reads through its hooks.
 */
#include "app/HistoryDialog.h"

#include <QAccessible>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

#include "change/Undo.h"
#include "platform/ErrorText.h"
#include "platform/SaveFile.h"
#include "ui_HistoryDialog.h"

namespace dorix {
namespace {

// A date typed as 2026-12-01; nothing for any other text.
std::optional<QDate> ReadDay(const QString& text) {
  const QString t = text.trimmed();
  const QDate day = QDate::fromString(t, Qt::ISODate);
  // The length check refuses text that goes on after the day, such as 2026-12-01T14:00, which the
  // ISO reading alone may let through; isValid refuses days such as 2026-02-30.
  if (t.size() != 10 || !day.isValid()) return std::nullopt;
  return day;
}

// Each shown column's width, in average characters; the settings' columns before and sent are
// in the CSV only.
constexpr int kWidths[] = {10, 27, 17, 19, 18, 12, 48, 10, 36, 10, 10, 18, 24, 12, 10, 8};

}  // namespace

// The pointer and the indexes are swapped inside one reset, so no view sees new entries with old
// rows. The reset also clears the table's selection. The entries are not copied and have to
// outlive their use here.
void HistoryModel::Show(const std::vector<JournalEntry>* entries, std::vector<std::size_t> rows) {
  beginResetModel();
  entries_ = entries;
  rows_ = std::move(rows);
  endResetModel();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : history::kCount; }

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
  // Until the first Show there are no rows, so this return also keeps the null entries_ from being
  // read.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const QString text = HistoryCells(EntryAt(index.row()))[index.column()];
  // A tooltip that looks like markup would be shown as markup: escaped, it shows as it is.
  if (role == Qt::ToolTipRole)
    return text.isEmpty() ? QVariant() : QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped());
  return text;
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headings_.size()) {
    return {};
  }
  return headings_[section];
}

// model_ is a member and also a child of this dialog. Members are destroyed before the QObject
// base, so it has left the list of children by then and is not deleted twice.
HistoryDialog::HistoryDialog(HistoryContext context, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::HistoryDialog>()), c_(std::move(context)), model_(this) {
  ui_->setupUi(this);
  QTableView* table = ui_->HistoryTable;
  table->setModel(&model_);
  // Rows of one height: a list of 100,000 is laid out without measuring each.
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  const int average = table->fontMetrics().averageCharWidth();
  for (int col = 0; col < history::kCount; ++col) {
    // The 16 widths cover columns 0 to 15, and columns from 16 on are hidden. A column put in
    // among the shown ones needs its width at the same place in kWidths, or the later widths
    // shift.
    if (col < static_cast<int>(std::size(kWidths))) {
      table->setColumnWidth(col, kWidths[col] * average);
    } else {
      table->setColumnHidden(col, true);
    }
  }
  for (QLineEdit* field :
       {ui_->HistoryFilter, ui_->HistoryMac, ui_->HistoryLabel, ui_->HistoryFrom, ui_->HistoryUntil}) {
    // Runs at each change of the text, so a date half typed, such as 2026-1, lists nothing until
    // it is complete.
    connect(field, &QLineEdit::textChanged, this, &HistoryDialog::Refilter);
  }
  connect(ui_->ExportHistory, &QPushButton::clicked, this, &HistoryDialog::ExportClick);
  connect(ui_->UndoEntries, &QPushButton::clicked, this, &HistoryDialog::UndoClick);
  connect(ui_->UndoLastPlan, &QPushButton::clicked, this, &HistoryDialog::UndoLastPlanClick);
  // Close goes through reject, as Escape and the window's close button do, so a running undo is
  // asked about whichever way is taken.
  connect(ui_->Close, &QPushButton::clicked, this, &HistoryDialog::reject);
  Reload();
  ui_->HistoryFilter->setFocus();
}

HistoryDialog::~HistoryDialog() = default;

void HistoryDialog::reject() {
  if (running_) {
    // The undo ends at its next step (no more changes sent, the waits cut short), then its
    // verdicts are recorded; the list stays open to show them.
    if (!stopAsked_ && c_.dialogs.Ask(QStringLiteral("The undo is being sent. Stop it?"))) stopAsked_ = true;
    return;
  }
  QDialog::reject();
}

void HistoryDialog::Reload() {
  // Entry pointers given out earlier lead into the old history and must not be used after this.
  history_ = c_.read ? c_.read() : History{};
  Refilter();
}

void HistoryDialog::Refilter() {
  HistoryFilter filter;
  filter.text = ui_->HistoryFilter->text();
  filter.label = ui_->HistoryLabel->text();
  QStringList why;
  const QString mac = ui_->HistoryMac->text().trimmed();
  if (!mac.isEmpty()) {
    // Text that is not a MAC leaves filter.mac empty, which alone would mean no limit; the reason
    // added to why is what keeps the list empty.
    filter.mac = MacAddress::Read(mac.toStdString());
    if (!filter.mac) why << QStringLiteral("\"%1\" is not a MAC address such as 00 0E 0C 0A FF 01.").arg(mac);
  }
  const auto day = [&](QLineEdit* field, const char* name) -> std::optional<QDate> {
    if (field->text().trimmed().isEmpty()) return std::nullopt;
    const auto d = ReadDay(field->text());
    if (!d) {
      why << QStringLiteral("%1: \"%2\" is not a date such as 2026-12-01.")
                 .arg(QLatin1String(name), field->text().trimmed());
    }
    return d;
  };
  if (const auto from = day(ui_->HistoryFrom, "From")) filter.from = from->startOfDay();
  // The day named is included: 2026-12-01 becomes the start of 2026-12-02. startOfDay is used
  // rather than a fixed midnight because a change of clocks can skip midnight.
  if (const auto until = day(ui_->HistoryUntil, "Until")) filter.until = until->addDays(1).startOfDay();
  why_ = why.join(u' ');
  // A filter that cannot be read shows nothing rather than more than was asked for.
  model_.Show(&history_.entries, why_.isEmpty() ? FilterHistory(history_.entries, filter) : std::vector<std::size_t>{});
  if (model_.rowCount() > 0) {
    // Gives the arrow keys a place to start from without selecting the row, so that UndoClick
    // finds only what the user chose.
    ui_->HistoryTable->selectionModel()->setCurrentIndex(model_.index(0, 0), QItemSelectionModel::NoUpdate);
  }
  const std::size_t all = history_.entries.size();
  const int shown = model_.rowCount();
  QString text = all == 1 ? QStringLiteral("1 change") : QStringLiteral("%L1 changes").arg(all);
  if (static_cast<std::size_t>(shown) != all) text = QStringLiteral("%L1 of %2 shown").arg(shown).arg(text);
  text += QStringLiteral(" on record in %1.").arg(c_.folder);
  if (!history_.notes.empty()) {
    text += history_.notes.size() == 1 ? QStringLiteral(" 1 line was skipped: %1.").arg(history_.notes.front().Text())
                                       : QStringLiteral(" %1 lines were skipped, the first: %2.")
                                             .arg(history_.notes.size())
                                             .arg(history_.notes.front().Text());
  }
  if (!why_.isEmpty()) text = why_ + u' ' + text;
  SetStatus(text);
  // The last plan comes from the whole history, so its button stays on even when the filters list
  // nothing; undoing chosen entries needs listed rows.
  ui_->UndoLastPlan->setEnabled(!history_.entries.empty() && !running_);
  ui_->UndoEntries->setEnabled(shown > 0 && !running_);
  ui_->ExportHistory->setEnabled(!running_);
}

void HistoryDialog::SetStatus(const QString& text) {
  // The undo may report the same progress again; returning here keeps assistive tools from being
  // told of a change that is none.
  if (ui_->HistoryStatus->text() == text) return;
  ui_->HistoryStatus->setText(text);
  QAccessibleEvent changed(ui_->HistoryStatus, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

std::vector<const JournalEntry*> HistoryDialog::ShownEntries() const {
  std::vector<const JournalEntry*> entries;
  // The pointers hold only until the next Reload.
  for (int r = 0; r < model_.rowCount(); ++r) entries.push_back(&model_.EntryAt(r));
  return entries;
}

void HistoryDialog::ExportClick() {
  const auto path = c_.dialogs.AskSavePath(QStringLiteral("dorix-history.csv"));
  if (!path) return;
  try {
    // Takes the model's row list, so the file has the filtered entries in the list's order. A
    // failure is told here, since an exception must not leave a slot called by Qt.
    SaveFileAtomically(*path, HistoryCsv(history_.entries, model_.Rows()), QStringLiteral("The history"));
  } catch (const std::exception& e) {
    c_.dialogs.ShowError(OneLine(e));
  }
}

void HistoryDialog::UndoClick() {
  std::vector<const JournalEntry*> chosen;
  // selectedRows promises no order, so the chosen entries may not come in the list's order.
  for (const QModelIndex& row : ui_->HistoryTable->selectionModel()->selectedRows()) {
    chosen.push_back(&model_.EntryAt(row.row()));
  }
  if (chosen.empty()) {
    c_.dialogs.ShowMessage(
        QStringLiteral("Choose the changes to undo in the list first: the arrow keys move, Shift or Ctrl with them "
                       "and Space choose several."));
    return;
  }
  Undo(chosen);
}

// Ignores the filters and the selection; with no last run the empty list makes Undo return at
// once.
void HistoryDialog::UndoLastPlanClick() { Undo(LastRun(history_)); }

void HistoryDialog::Undo(const std::vector<const JournalEntry*>& entries) {
  if (entries.empty() || !c_.undo) return;
  // Set before Refilter, which turns the buttons off by it. A stop asked of an earlier undo is
  // cleared too, or this one would end at once.
  running_ = true;
  stopAsked_ = false;
  Refilter();
  QString told;
  try {
    // The entries point into history_, so it must not be read anew until this call returns. The
    // second hook lets the undo see a Yes given in reject.
    told = c_.undo(
        entries, PlanRunHooks{[this](const QString& progress) { SetStatus(progress); }, [this] { return stopAsked_; }});
  } catch (const std::exception& e) {
    // A failure becomes the message to show, so the steps below run either way and the dialog can
    // be closed again.
    told = OneLine(e);
  }
  // Cleared before Reload, whose Refilter would otherwise leave the buttons off. From Reload on,
  // the pointers in entries are stale.
  running_ = false;
  Reload();  // the undo's own entries are listed
  if (!told.isEmpty()) c_.dialogs.ShowMessage(told);
  ui_->HistoryTable->setFocus();
}

}  // namespace dorix
