// What the dialogs that apply a plan have in common: a status line a screen reader reads, and
// a close that waits for the running plan.
#pragma once

#include <QAccessible>
#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/StatusLine.h"
#include "platform/Dialogs.h"

namespace dorix {

class PlanRunDialog : public QDialog {
 public:
  bool Running() const { return running_; }

  // While the plan runs: whether to stop and close is asked, and the run goes on beneath the
  // question (its waits pump the events that answer it). On yes the run ends at its next step,
  // and the dialog closes. `then` hears the answer (the window closes after the dialog, say).
  void AskStopAndClose(std::function<void(bool)> then = {}) {
    if (then) closeAnswered_.push_back(std::move(then));
    if (closeAsked_ || asking_) {
      if (closeAsked_) Answered(true);
      return;
    }
    asking_ = true;
    QPointer<PlanRunDialog> self(this);
    dialogs_.AskMeanwhile(QStringLiteral("The plan is being applied. Stop and close?"), [self](bool yes) {
      if (!self) return;
      self->asking_ = false;
      if (yes) {
        self->closeAsked_ = true;
        self->stopAsked_ = true;
        if (self->running_) self->SetStatus(QStringLiteral("Stopping after the step under way, then closing."));
      }
      self->Answered(yes);
      // The run may have ended while the question was open.
      if (yes && !self->running_) self->close();
    });
  }

 protected:
  PlanRunDialog(Dialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {}

  // Closing while the plan runs asks first, without holding the run up.
  void closeEvent(QCloseEvent* event) override {
    if (running_) {
      event->ignore();
      AskStopAndClose();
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
  void SetStatusLine(QLabel* label) {
    status_ = label;
    MakeStatusLine(label);
  }
  void SetStatus(const QString& text) {
    if (status_->text() == text) return;
    status_->setText(text);
    AnnounceStatusLine(status_);
  }
  // When a run ends: its summary said, and the focus on it, where a screen reader reads it.
  void SetSummary(const QString& text) {
    SetStatus(text);
    status_->setFocus(Qt::OtherFocusReason);
  }

  // After each fill: every column as wide as its heading and its texts, a column with a limit
  // (in average characters of the view's font; 0 for none) no wider, so that the columns after
  // it stay in sight; the last column fills what is left, at least as wide as its heading. The
  // view elides what is cut short; its cell's tooltip holds it whole. Where the columns are
  // still wider than the view (a wider font, a smaller dialog), those with a limit give way.
  static void FitColumns(QTableView* view, std::initializer_list<int> maxChars) {
    QHeaderView* header = view->horizontalHeader();
    // Sized while it does not stretch: a stretched last column keeps the width it had before
    // as its least.
    header->setStretchLastSection(false);
    view->resizeColumnsToContents();
    const int average = view->fontMetrics().averageCharWidth();
    std::vector<int> limited;
    int column = 0;
    for (const int chars : maxChars) {
      if (chars > 0) {
        limited.push_back(column);
        if (view->columnWidth(column) > chars * average) view->setColumnWidth(column, chars * average);
      }
      ++column;
    }
    const int last = header->count() - 1;
    if (last >= 0) view->setColumnWidth(last, header->sectionSizeHint(last));
    header->setStretchLastSection(true);
    GiveWay::Keep(view, std::move(limited));
  }

 private:
  // The columns with a limit narrowed, the first first, down to their heading or six
  // characters, until every column but the last fits the view; again whenever the view is
  // resized, never wider than the fill made them.
  class GiveWay : public QObject {
   public:
    static void Keep(QTableView* view, std::vector<int> limited) {
      // Found by its type (it has no meta-object of its own for findChild).
      GiveWay* keeper = nullptr;
      for (QObject* child : view->children()) {
        if (auto* found = dynamic_cast<GiveWay*>(child)) keeper = found;
      }
      if (!keeper) {
        keeper = new GiveWay(view);
        view->viewport()->installEventFilter(keeper);
      }
      keeper->limited_.clear();
      for (const int c : limited) keeper->limited_.push_back({c, view->columnWidth(c)});
      keeper->Narrow();
    }

   private:
    explicit GiveWay(QTableView* view) : QObject(view), view_(view) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Resize && watched == view_->viewport()) Narrow();
      return false;
    }

    void Narrow() {
      // Sized for the view as it is shown; the first fill may come before.
      if (!view_->isVisible()) return;
      QHeaderView* header = view_->horizontalHeader();
      for (const auto& [c, filled] : limited_) view_->setColumnWidth(c, filled);
      const int last = header->count() - 1;
      int wanted = 0;
      for (int c = 0; c < last; ++c) wanted += header->isSectionHidden(c) ? 0 : view_->columnWidth(c);
      int excess = wanted - view_->viewport()->width();
      const int least = 6 * view_->fontMetrics().averageCharWidth();
      for (const auto& entry : limited_) {
        const int c = entry.first;
        if (excess <= 0) break;
        if (c >= last) continue;
        const int floor = std::max(least, header->sectionSizeHint(c));
        const int give = std::min(excess, view_->columnWidth(c) - floor);
        if (give <= 0) continue;
        view_->setColumnWidth(c, view_->columnWidth(c) - give);
        excess -= give;
      }
    }

    QTableView* view_;
    std::vector<std::pair<int, int>> limited_;  // column, width after the fill
  };

 protected:
  QLabel* status_ = nullptr;
  bool running_ = false;
  bool stopAsked_ = false;
  bool closeAsked_ = false;

 private:
  void Answered(bool yes) {
    auto waiting = std::move(closeAnswered_);
    closeAnswered_.clear();
    for (auto& then : waiting) then(yes);
  }

  Dialogs& dialogs_;
  bool asking_ = false;
  std::vector<std::function<void(bool)>> closeAnswered_;
};

}  // namespace dorix
