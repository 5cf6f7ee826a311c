// "History": the journal's entries, newest first, filtered by a text, a MAC, a label and dates,
// exported as CSV for a spreadsheet; the entries chosen, or the last plan, undone.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "change/PlanRun.h"
#include "journal/History.h"
#include "platform/Dialogs.h"

namespace Ui {
class HistoryDialog;
}

namespace dorix {

// The entries that match, as a table of the history's columns. Texts are shown as text: a
// tooltip's markup is escaped.
class HistoryModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void Show(const std::vector<JournalEntry>* entries, std::vector<std::size_t> rows);
  const JournalEntry& EntryAt(int row) const { return (*entries_)[rows_[static_cast<std::size_t>(row)]]; }
  const std::vector<std::size_t>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const std::vector<JournalEntry>* entries_ = nullptr;
  std::vector<std::size_t> rows_;
  QStringList headings_ = HistoryHeadings();
};

struct HistoryContext {
  Dialogs& dialogs;
  // The journal read anew: when the dialog opens and after an undo.
  std::function<History()> read;
  // The undo of these entries (asked, recorded, sent, checked), its progress told to `hooks`;
  // gives what to tell the user, empty when there is nothing to tell (the user said No).
  std::function<QString(const std::vector<const JournalEntry*>&, const PlanRunHooks& hooks)> undo;
  // Where the journal is, for the status line.
  QString folder;
};

class HistoryDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit HistoryDialog(HistoryContext context, QWidget* parent = nullptr);
  ~HistoryDialog() override;

  // The entries as listed now, in the list's order.
  std::vector<const JournalEntry*> ShownEntries() const;

 protected:
  void reject() override;

 private:
  void Reload();
  void Refilter();
  void ExportClick();
  void UndoClick();
  void UndoLastPlanClick();
  void Undo(const std::vector<const JournalEntry*>& entries);
  void SetStatus(const QString& text);

  std::unique_ptr<Ui::HistoryDialog> ui_;
  HistoryContext c_;
  History history_;
  HistoryModel model_;
  QString why_;  // what the filters could not read
  bool running_ = false;
  bool stopAsked_ = false;  // Escape or Close while the undo runs, and Yes to stopping it
};

}  // namespace dorix
