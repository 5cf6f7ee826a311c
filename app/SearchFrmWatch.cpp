// The main window's watch: the check box "Watch" and its interval, each of the watch's searches
// with the table kept as the user left it, the Events list, desktop notifications and Identify.
#include <QApplication>
#include <QCheckBox>
#include <QScrollBar>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <utility>

#include "app/CountedDialogs.h"
#include "app/EventsDialog.h"
#include "app/IdentifyDialog.h"
#include "app/SearchFrm.h"
#include "app/TableKeep.h"
#include "platform/ErrorGuard.h"
#include "session/Selection.h"
#include "site/Site.h"
#include "table/DeviceTable.h"
#include "ui_SearchFrm.h"

namespace dorix {
namespace {

// A watch that may not search now tries again this soon.
constexpr int kPausedRetryMs = 200;

QDateTime Now() {
  const QDateTime now = QDateTime::currentDateTime();
  return now.toOffsetFromUtc(now.offsetFromUtc());
}

// The devices the watch lists that the last search missed.
std::vector<MacAddress> Missed(const Watch& watch) {
  std::vector<MacAddress> missed;
  for (const WatchedDevice& w : watch.Listed()) {
    if (w.misses > 0) missed.push_back(w.device.Mac());
  }
  return missed;
}

}  // namespace

bool TSearchFrm::Watching() const {
  return ui_->Watch->isChecked() || (identifyDialog_ && identifyDialog_->Watching());
}

bool TSearchFrm::WatchPaused() const {
  if (handlersRunning_ > 0 || watchHeld_ > 0 || watchSearching_ || counted_->Open() > 0) return true;
  // A box or dialog that is not the window's own Identify waits for the user.
  const QWidget* modal = QApplication::activeModalWidget();
  return modal && modal != identifyDialog_;
}

void TSearchFrm::WatchClick() {
  if (ui_->Watch->isChecked()) {
    watchStopAsked_ = false;
    watchTimer_->start(0);  // the first search at once
    return;
  }
  // A search under way ends first (a sweep after its host), and is not taken.
  if (watchSearching_) {
    watchStopAsked_ = true;
    return;
  }
  if (Watching()) return;  // Identify goes on
  watchTimer_->stop();
  watch_.Stop();
  watchTroubles_.clear();
  // The last-seen values kept for the minute are saved now.
  Guarded([this] { site_.KeepNow(); });
}

void TSearchFrm::WatchTimerFire() {
  if (!Watching()) return;
  if (WatchPaused()) {
    watchTimer_->start(kPausedRetryMs);
    return;
  }
  WatchSearch();
}

void TSearchFrm::ScheduleWatch() {
  if (!Watching()) return;
  const bool identifying = identifyDialog_ && identifyDialog_->Watching();
  watchTimer_->start(identifying ? watchTimes_.identifyIntervalMs : ui_->WatchInterval->value() * watchTimes_.secondMs);
}

void TSearchFrm::WatchSearch() {
  ++handlersRunning_;
  watchSearching_ = true;
  // Identify started from a table the watch did not make: its first search is what is there.
  const bool baseline = !watch_.Started();
  WindowWatch::Outcome outcome;
  {
    TableKeep keep(*ui_->StringGrid, state_.devices);
    PumpedWaits waits(*services_.waits);
    RunGuarded(*services_.dialogs, [&] {
      outcome = watch_.Search(waits, [this] { return watchStopAsked_ || closeRequested_ || !Watching(); });
    });
    if (outcome.taken) keep.Restore(state_.devices);
  }
  watchSearching_ = false;
  SetSweepProgress(0);

  RunGuarded(*services_.dialogs, [&] {
    if (outcome.badAddress) {
      ui_->Watch->setChecked(false);
      services_.dialogs->ShowMessage(QString::fromLatin1(kAddressFail));
      return;
    }
    // What could not be searched is said once, not at every search, while it stays so.
    if (outcome.troubles != watchTroubles_) {
      watchTroubles_ = outcome.troubles;
      search_.ShowTroubles(outcome.troubles);
    }
    if (!outcome.taken) return;
    if (eventsDialog_) eventsDialog_->Followed(outcome.dropped);
    Notify(outcome.events);
    if (identifyDialog_ && identifyDialog_->Watching()) {
      // A first search from a table the watch did not make only says what is there now; what
      // it missed was gone before Identify began.
      if (baseline) {
        identifyDialog_->IgnoreGone(Missed(*watch_.Get()));
      } else {
        identifyDialog_->Take(outcome.events);
      }
    }
  });
  if (watchStopAsked_ || !Watching()) {
    watchStopAsked_ = false;
    if (!Watching()) {
      watch_.Stop();
      watchTroubles_.clear();
      RunGuarded(*services_.dialogs, [this] { site_.KeepNow(); });
    }
  }
  HandlerDone();
  // What was clicked meanwhile runs now, in order, each as its handler.
  for (std::function<void()>& handler : std::exchange(deferred_, {})) {
    QMetaObject::invokeMethod(
        this, [this, handler = std::move(handler)] { Guarded(handler); }, Qt::QueuedConnection);
  }
  ScheduleWatch();
}

void TSearchFrm::EventsClick() {
  Guarded([this] {
    if (eventsDialog_ && eventsDialog_->isVisible()) {
      eventsDialog_->show();
      eventsDialog_->raise();
      eventsDialog_->activateWindow();
      return;
    }
    EventsContext context{watch_.Log(),
                          *services_.dialogs,
                          [this](const std::function<void()>& handler) { Guarded(handler); },
                          QSystemTrayIcon::isSystemTrayAvailable(),
                          notifying_,
                          [this](bool on) { SetNotifying(on); }};
    auto* dialog = new EventsDialog(std::move(context), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    eventsDialog_ = dialog;
    dialog->show();
  });
}

void TSearchFrm::SetNotifying(bool on) {
  notifying_ = on && QSystemTrayIcon::isSystemTrayAvailable();
  if (notifying_ && !tray_) {
    tray_ = new QSystemTrayIcon(windowIcon(), this);
    tray_->setToolTip(baseCaption_);
  }
  if (tray_) tray_->setVisible(notifying_);
}

void TSearchFrm::Notify(const std::vector<WatchEvent>& events) {
  if (!notifying_ || !tray_) return;
  const QString text = NotificationText(events);
  if (!text.isEmpty()) tray_->showMessage(QString::fromLatin1(kApplicationTitle), text);
}

void TSearchFrm::IdentifyClick() {
  Guarded([this] {
    if (identifyDialog_ && identifyDialog_->isVisible()) {
      identifyDialog_->raise();
      return;
    }
    IdentifyContext context{
        watchTimes_.identifyIntervalMs, watchTimes_.identifyLimitMs,
        [this](const WatchEvent& device) { return LabelOffer(device); },
        [this](const WatchEvent& device, const QString& label) { return GiveLabel(device, label); }};
    auto* dialog = new IdentifyDialog(std::move(context), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &IdentifyDialog::Ended, this, &TSearchFrm::IdentifyEnded);
    if (const Watch* watch = watch_.Get()) dialog->IgnoreGone(Missed(*watch));
    identifyDialog_ = dialog;
    dialog->show();
    // At the shortest interval from now on, the first search at once.
    watchTimer_->start(0);
  });
}

void TSearchFrm::IdentifyEnded() {
  IdentifyDialog* dialog = identifyDialog_;
  if (!dialog) return;
  const IdentifyRun& run = dialog->Run();
  if (run.Now() == IdentifyRun::State::Found && run.Came()) SelectAndShow(run.Devices().front().mac);
  // The watch goes on at its own interval when it is on; else it stops with Identify.
  if (ui_->Watch->isChecked()) {
    if (!watchSearching_) ScheduleWatch();
  } else if (!watchSearching_) {
    watchTimer_->stop();
    watch_.Stop();
  }
}

void TSearchFrm::SelectAndShow(MacAddress mac) {
  const auto at =
      std::find_if(state_.devices.begin(), state_.devices.end(), [&](const Device& d) { return d.Mac() == mac; });
  if (at == state_.devices.end()) return;
  StringGridView* grid = ui_->StringGrid;
  const int row = static_cast<int>(at - state_.devices.begin());
  const QModelIndex cell = grid->model()->index(row, col::kMac - 1);
  grid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  grid->scrollTo(cell, QAbstractItemView::PositionAtCenter);
  // Selected as a click selects it: the edit panel shows it, and Alter changes it.
  SelectDevice(*this, state_);
}

IdentifyContext::Offer TSearchFrm::LabelOffer(const WatchEvent& device) const {
  if (!state_.site) return {QStringLiteral("&Start a site with it"), QString()};
  const SiteDevice* known = state_.site->Get().Find(device.mac);
  if (!known) return {QStringLiteral("&Add to the site"), QString()};
  return {QStringLiteral("&Give the label"), known->label};
}

bool TSearchFrm::GiveLabel(const WatchEvent& device, const QString& label) {
  // Given by value: during a watch's search the edit waits for its end.
  auto done = std::make_shared<bool>(true);
  Guarded([this, done, mac = device.mac, record = device.record, label] {
    if (!state_.site) state_.site = OpenSite::New(Site{});
    if (state_.site->ReadOnly()) {  // changed nowhere: said why
      *done = false;
      services_.dialogs->ShowError(site_.Trouble());
      return;
    }
    if (!state_.site->Get().Find(mac)) {
      Device found;
      if (const Device* listed = FindDevice(state_.devices, mac)) {
        found = *listed;
      } else {
        found.record = record;
      }
      if (!state_.site->Edit().AddFound(found, Now())) {
        *done = false;
        services_.dialogs->ShowError(
            QStringLiteral("The site holds %1 devices, as many as a site may: this one cannot be added.")
                .arg(kMaxSiteDevices));
        return;
      }
    }
    state_.site->Edit().SetLabel(mac, label);
    site_.NoteListed();
  });
  return *done;
}

}  // namespace dorix
