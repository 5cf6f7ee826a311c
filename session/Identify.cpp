#include "session/Identify.h"

#include <QStringList>
#include <unordered_set>

#include "devices/NetworkRules.h"
#include "platform/DeviceText.h"

namespace dorix {
namespace {

bool Arrived(WatchEvent::Kind kind) { return kind == WatchEvent::Kind::Appeared || kind == WatchEvent::Kind::Back; }

// "00 0E 0C 01 00 05 "Gate 5" at 10.77.1.25 (DORIX-100)", or "... last at ..." for one that went.
QString Named(const WatchEvent& e) {
  QString who = QString::fromLatin1(e.mac.Text());
  if (!e.label.isEmpty()) who += QStringLiteral(" \"%1\"").arg(e.label);
  return QStringLiteral("%1 %2 %3 (%4)")
      .arg(who, Arrived(e.kind) ? QStringLiteral("at") : QStringLiteral("last at"), AddressText(e.Address()),
           DeviceText(e.record.modelName));
}

}  // namespace

QString DurationText(int ms) {
  const int seconds = (ms + 999) / 1000;
  if (seconds >= 60 && seconds % 60 == 0) {
    const int minutes = seconds / 60;
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
  }
  return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

IdentifyRun::State IdentifyRun::Take(const std::vector<WatchEvent>& events, qint64 elapsedMs) {
  if (state_ != State::Waiting) return state_;
  std::unordered_set<MacAddress> seen;
  for (const WatchEvent& e : events) {
    if (!Arrived(e.kind) && e.kind != WatchEvent::Kind::Gone) continue;
    if (e.kind == WatchEvent::Kind::Gone && leaving_.contains(e.mac)) continue;
    if (seen.insert(e.mac).second) devices_.push_back(e);
  }
  if (devices_.size() == 1) {
    state_ = State::Found;
  } else if (devices_.size() > 1) {
    state_ = State::Several;
  } else {
    Tick(elapsedMs);
  }
  return state_;
}

IdentifyRun::State IdentifyRun::Tick(qint64 elapsedMs) {
  if (state_ == State::Waiting && elapsedMs >= limitMs_) state_ = State::NothingChanged;
  return state_;
}

bool IdentifyRun::Came() const { return state_ == State::Found && Arrived(devices_.front().kind); }

QString IdentifyRun::Text() const {
  switch (state_) {
    case State::Waiting: return QStringLiteral("Plug in or power on the device now (or unplug it).");
    case State::Found:
      return (Came() ? QStringLiteral("Plugged in: ") : QStringLiteral("Unplugged: ")) + Named(devices_.front()) + u'.';
    case State::Several: {
      QStringList named;
      for (const WatchEvent& e : devices_) {
        named << Named(e) + (Arrived(e.kind) ? QStringLiteral(", plugged in") : QStringLiteral(", unplugged"));
      }
      return QStringLiteral("%1 devices came or went at once:\n%2\nNone is selected: try again with one.")
          .arg(devices_.size())
          .arg(named.join(u'\n'));
    }
    case State::NothingChanged:
      return QStringLiteral("Nothing changed in %1: no device was plugged in or unplugged.")
          .arg(DurationText(limitMs_));
  }
  return {};
}

}  // namespace dorix
