// The window's watch on its engine: one whole search after another in the mode of the Search
// box, each taken by the watch, and what it found shown in the table in place: the rows in the
// order first seen, new ones at the end, a device gone (missed by K searches in a row) removed,
// the changes line saying what changed. The site's labels name the events and its last-seen
// values follow; the events are kept for the Events list. The window decides when to search
// and keeps its selection; this makes one search at a time.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Waits.h"
#include "session/FormContext.h"
#include "session/SiteCommands.h"
#include "watch/EventLog.h"
#include "watch/Watch.h"

namespace dorix {

// The watch's times, which tests shorten: the length of a second of the interval field, the
// interval Identify watches at, how long Identify watches before it says nothing changed, and
// how often the watch's last-seen values are saved to the site's file.
struct WatchTimes {
  int secondMs = 1000;
  int identifyIntervalMs = 2000;
  int identifyLimitMs = 120000;
  int seenSaveMs = 60000;
};

// "Watch interval (s)": from 2 to 3600 seconds, 15 by default.
inline constexpr int kMinWatchIntervalS = 2;
inline constexpr int kMaxWatchIntervalS = 3600;
inline constexpr int kDefaultWatchIntervalS = 15;

// Waits that let the window work: each wait of the search handles the window's messages (it
// repaints, takes typing and clicks, answers screen readers) instead of blocking.
class PumpedWaits final : public Waits {
 public:
  explicit PumpedWaits(Waits& waits) : waits_(waits) {}
  void Sleep(int ms) override { waits_.Pump(ms); }
  void Pump(int ms) override { waits_.Pump(ms); }

 private:
  Waits& waits_;
};

class WindowWatch {
 public:
  WindowWatch(const FormContext& context, SiteCommands& site) : c_(context), site_(site) {}

  // From the devices listed now, which give no event: they are the watch's first rows. A search
  // before Start starts it.
  void Start(int misses = kDefaultMisses);
  void Stop() { watch_.reset(); }
  bool Started() const { return watch_.has_value(); }

  struct Outcome {
    // False when nothing was searched (the Search box's address is none) or the search was
    // stopped half-way: a part of a search would count as a miss for every device it missed.
    bool taken = false;
    bool badAddress = false;
    std::vector<WatchEvent> events;
    // How many of the oldest events the log let go to take these.
    std::size_t dropped = 0;
    // What could not be searched, one text a box, as Refresh says it.
    QStringList troubles;
  };
  // One search with these waits, `stopAsked` asked between a sweep's hosts and at the end. The
  // table is updated in place; the edit panel and the selected device are left as they are.
  Outcome Search(Waits& waits, const std::function<bool()>& stopAsked);

  const EventLog& Log() const { return log_; }
  // Null before Start.
  const Watch* Get() const { return watch_ ? &*watch_ : nullptr; }

 private:
  void Present(const DeviceList& found, const DeviceList& before, const QDateTime& now);

  FormContext c_;
  SiteCommands& site_;
  std::optional<Watch> watch_;
  EventLog log_;
};

}  // namespace dorix
