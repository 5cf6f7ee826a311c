// Plug to identify: the installer plugs in, powers on or unplugs one device while the watch runs
// at its shortest interval, until exactly one MAC came or went. Two at once name both and choose
// none; nothing in the time given says that nothing changed.
#pragma once

#include <QString>
#include <unordered_set>
#include <vector>

#include "watch/Watch.h"

namespace dorix {

class IdentifyRun {
 public:
  enum class State {
    Waiting,         // nothing came or went yet
    Found,           // exactly one device came (appeared, back) or went (gone)
    Several,         // more than one came or went in the same search
    NothingChanged,  // the time is up
  };

  // `limitMs`: how long to watch before saying that nothing changed.
  explicit IdentifyRun(int limitMs) : limitMs_(limitMs) {}

  // The events of one watch search, `elapsedMs` after the start; moved and changed devices
  // neither came nor went. Once it is no longer Waiting, nothing changes it.
  State Take(const std::vector<WatchEvent>& events, qint64 elapsedMs);
  // The time alone, between searches.
  State Tick(qint64 elapsedMs);
  // A device that had already missed searches when Identify started: that it is gone now is
  // no news of what the user plugged or unplugged.
  void IgnoreGone(MacAddress mac) { leaving_.insert(mac); }
  State Now() const { return state_; }
  int LimitMs() const { return limitMs_; }

  // The device found, or those that came or went at once, one event each.
  const std::vector<WatchEvent>& Devices() const { return devices_; }
  // Whether the one found came (its row is listed) rather than went.
  bool Came() const;
  // What the dialog says: "Plug in or power on the device now (or unplug it)."; "Plugged in:
  // 00 0E 0C 01 00 05 "Gate 5" at 10.77.1.25 (DORIX-100)."; "Unplugged: ..., last at ...";
  // "2 devices came or went at once: ... None is selected: try again with one."; "Nothing
  // changed in 2 minutes: no device was plugged in or unplugged."
  QString Text() const;

 private:
  int limitMs_;
  State state_ = State::Waiting;
  std::vector<WatchEvent> devices_;
  std::unordered_set<MacAddress> leaving_;
};

// "2 minutes", "90 seconds", "1 second": a time as the dialog says it.
QString DurationText(int ms);

}  // namespace dorix
