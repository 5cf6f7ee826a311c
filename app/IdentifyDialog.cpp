/*
 * Waits for one device to come or go and then offers to label it. Watch events arrive through Take
 * and the passing of time through Tick; both hand the elapsed time to the run, which decides. Once
 * the run stops waiting or the user cancels, End stops the timer and emits Ended a single time.
 * Show sets the texts and the visible fields from the run's state and cancelled_.
 */
#include "app/IdentifyDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "ui_IdentifyDialog.h"

namespace dorix {

IdentifyDialog::IdentifyDialog(IdentifyContext context, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::IdentifyDialog>()), c_(std::move(context)), run_(c_.limitMs) {
  ui_->setupUi(this);
  connect(ui_->IdentifyClose, &QPushButton::clicked, this, &IdentifyDialog::CloseClick);
  connect(ui_->IdentifyGiveLabel, &QPushButton::clicked, this, &IdentifyDialog::GiveLabelClick);
  connect(ui_->IdentifyLabel, &QLineEdit::returnPressed, this, &IdentifyDialog::GiveLabelClick);
  connect(&ticks_, &QTimer::timeout, this, &IdentifyDialog::Tick);
  // Escape and the window's close button cancel, as Cancel does.
  connect(this, &QDialog::rejected, this, [this] {
    // CloseClick has set cancelled_ by the time its close() gets here, so a cancel is not handled
    // twice.
    if (Watching()) {
      cancelled_ = true;
      End();
    }
  });
  elapsed_.start();
  // A 120,000 ms limit ticks each 1,000 ms. The bounds keep a long limit's countdown moving every
  // second and a short one from ticking more often than every 20 ms.
  ticks_.start(std::clamp(c_.limitMs / 120, 20, 1000));
  Show();
  ui_->IdentifyClose->setFocus();
}

IdentifyDialog::~IdentifyDialog() = default;

void IdentifyDialog::Take(const std::vector<WatchEvent>& events) {
  if (!Watching()) return;
  run_.Take(events, elapsed_.elapsed());
  // Asked again because the run may have just decided; events that come after the end are dropped
  // above.
  if (!Watching()) End();
  Show();
}

void IdentifyDialog::Tick() {
  if (!Watching()) return;
  run_.Tick(elapsed_.elapsed());
  if (!Watching()) End();
  Show();
}

void IdentifyDialog::End() {
  ticks_.stop();
  // Whatever ways lead here, listeners hear of the end once.
  if (ended_) return;
  ended_ = true;
  emit Ended();
}

void IdentifyDialog::Show() {
  ui_->IdentifyText->setText(cancelled_ ? QStringLiteral("Cancelled: nothing was chosen.") : run_.Text());
  const bool found = run_.Now() == IdentifyRun::State::Found && !cancelled_;
  if (Watching()) {
    // A tick can come late, after the limit has passed, so the time left is held at zero.
    const qint64 left = std::max<qint64>(0, run_.LimitMs() - elapsed_.elapsed());
    ui_->IdentifyStatus->setText(QStringLiteral("Searching every %1; %2 left.")
                                     .arg(DurationText(c_.intervalMs), DurationText(static_cast<int>(left))));
  } else {
    ui_->IdentifyStatus->setText(found ? QStringLiteral("It can be given a label in the site:") : QString());
  }
  ui_->IdentifyLabelCaption->setVisible(found);
  ui_->IdentifyLabel->setVisible(found);
  ui_->IdentifyGiveLabel->setVisible(found);
  // The mark on the button lets the offer fill the field once, so another Show would not overwrite
  // what the user typed.
  if (found && c_.offer && !ui_->IdentifyGiveLabel->property("offered").toBool()) {
    const IdentifyContext::Offer offer = c_.offer(run_.Devices().front());
    ui_->IdentifyGiveLabel->setText(offer.button);
    // The ampersand marks the shortcut key and is not to be read aloud; it is removed from a copy,
    // as remove changes the string itself.
    ui_->IdentifyGiveLabel->setAccessibleName(QString(offer.button).remove(u'&'));
    ui_->IdentifyLabel->setText(offer.label);
    ui_->IdentifyGiveLabel->setProperty("offered", true);
    ui_->IdentifyLabel->setFocus();
  }
  ui_->IdentifyClose->setText(Watching() ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  ui_->IdentifyClose->setAccessibleName(Watching() ? QStringLiteral("Cancel") : QStringLiteral("Close"));
}

void IdentifyDialog::CloseClick() {
  if (Watching()) {
    cancelled_ = true;
    End();
  }
  close();
}

void IdentifyDialog::GiveLabelClick() {
  // Return in the label field leads here as well as the button, so the state is checked again.
  if (run_.Now() != IdentifyRun::State::Found || !c_.giveLabel) return;
  const QString label = ui_->IdentifyLabel->text().trimmed();
  if (c_.giveLabel(run_.Devices().front(), label)) {
    ui_->IdentifyStatus->setText(label.isEmpty() ? QStringLiteral("It is in the site, without a label.")
                                                 : QStringLiteral("It is \"%1\" in the site.").arg(label));
    // Reached only on success; after a failure the button stays on for another try.
    ui_->IdentifyGiveLabel->setEnabled(false);
  }
}

}  // namespace dorix
