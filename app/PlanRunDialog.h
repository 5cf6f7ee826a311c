// What the dialogs that apply a plan have in common: a status line a screen reader reads, and
// a close that waits for the running plan.
#pragma once

#include <QAccessible>
#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <initializer_list>

#include "platform/Dialogs.h"

namespace dorix {

class PlanRunDialog : public QDialog {
 public:
  bool Running() const { return running_; }

 protected:
  PlanRunDialog(Dialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {}

  // Closing while the plan runs asks first; then the run ends at its next step and the dialog
  // closes.
  void closeEvent(QCloseEvent* event) override {
    if (running_) {
      event->ignore();
      if (!closeAsked_ && dialogs_.Ask(QStringLiteral("The plan is being applied. Stop and close?"))) {
        closeAsked_ = true;
        stopAsked_ = true;
      }
      return;
    }
    QDialog::closeEvent(event);
  }
  // Escape closes like Close does, asking first while the plan runs.
  void reject() override {
    if (running_) {
      close();
      return;
    }
    QDialog::reject();
  }

  // The status line; what it says is what a screen reader reads, and each change is told.
  void SetStatus(const QString& text) {
    if (status_->text() == text) return;
    status_->setText(text);
    QAccessibleEvent changed(status_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }

  // After each fill: every column as wide as its heading and its texts, a column with a limit
  // (in average characters of the view's font; 0 for none) no wider, so that the columns after
  // it stay in sight; the last column fills what is left, at least as wide as its heading. The
  // view elides what is cut short; its cell's tooltip holds it whole.
  static void FitColumns(QTableView* view, std::initializer_list<int> maxChars) {
    QHeaderView* header = view->horizontalHeader();
    // Sized while it does not stretch: a stretched last column keeps the width it had before
    // as its least.
    header->setStretchLastSection(false);
    view->resizeColumnsToContents();
    const int average = view->fontMetrics().averageCharWidth();
    int column = 0;
    for (const int chars : maxChars) {
      if (chars > 0 && view->columnWidth(column) > chars * average) view->setColumnWidth(column, chars * average);
      ++column;
    }
    const int last = header->count() - 1;
    if (last >= 0) view->setColumnWidth(last, header->sectionSizeHint(last));
    header->setStretchLastSection(true);
  }

  QLabel* status_ = nullptr;
  bool running_ = false;
  bool stopAsked_ = false;
  bool closeAsked_ = false;

 private:
  Dialogs& dialogs_;
};

}  // namespace dorix
