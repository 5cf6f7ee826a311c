// What the dialogs that apply a plan have in common: a status line a screen reader reads, and
// a close that waits for the running plan.
#pragma once

#include <QAccessible>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>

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

  QLabel* status_ = nullptr;
  bool running_ = false;
  bool stopAsked_ = false;
  bool closeAsked_ = false;

 private:
  Dialogs& dialogs_;
};

}  // namespace dorix
