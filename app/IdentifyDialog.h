// "Identify": plug in, power on or unplug one device while the watch runs at its shortest
// interval; the one MAC that came or went is named, its row selected, and it is offered a label
// in the site. Cancel ends it at any time; when the time is up it says that nothing changed.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

#include "session/Identify.h"

namespace Ui {
class IdentifyDialog;
}

namespace dorix {

struct IdentifyContext {
  int intervalMs = 2000;
  int limitMs = 120000;
  // What the label button does for the device found, and its caption ("Give the label", "Add to
  // the site", "Start a site with it"), with the label it has now.
  struct Offer {
    QString button;
    QString label;
  };
  std::function<Offer(const WatchEvent& device)> offer;
  // Gives the device the label in the site; false when it could not (said already).
  std::function<bool(const WatchEvent& device, const QString& label)> giveLabel;
};

class IdentifyDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit IdentifyDialog(IdentifyContext context, QWidget* parent = nullptr);
  ~IdentifyDialog() override;

  // The events of a watch search.
  void Take(const std::vector<WatchEvent>& events);
  // Devices already missed by the watch when Identify started (see IdentifyRun::IgnoreGone).
  void IgnoreGone(const std::vector<MacAddress>& macs) {
    for (const MacAddress mac : macs) run_.IgnoreGone(mac);
  }
  const IdentifyRun& Run() const { return run_; }
  // Still watching: neither ended nor cancelled.
  bool Watching() const { return run_.Now() == IdentifyRun::State::Waiting && !cancelled_; }

 signals:
  // Once: found, several, nothing in the time given, or cancelled.
  void Ended();

 private:
  void Show();
  void Tick();
  void End();
  void CloseClick();
  void GiveLabelClick();

  std::unique_ptr<Ui::IdentifyDialog> ui_;
  IdentifyContext c_;
  IdentifyRun run_;
  QElapsedTimer elapsed_;
  QTimer ticks_;
  bool cancelled_ = false;
  bool ended_ = false;
};

}  // namespace dorix
