// The watch: one search after another, and what each says happened since the searches before.
// A device is gone only once K searches in a row missed it, so that an answer or two lost on a
// lossy site says nothing: meanwhile it keeps its row and its last values.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

#include "devices/Device.h"
#include "devices/SearchChanges.h"
#include "protocol/Datagram.h"
#include "protocol/MacAddress.h"

namespace dorix {

inline constexpr int kDefaultMisses = 3;
// The gone devices remembered, to say "back" rather than "appeared" when one answers again;
// beyond it the one gone longest is forgotten, so that a host answering with another MAC every
// search cannot make the watch grow without end.
inline constexpr std::size_t kMaxRememberedGone = 10000;

struct WatchEvent {
  enum class Kind {
    Appeared,  // first seen (every device of the first search)
    Gone,      // missed by K searches in a row
    Back,      // seen again after it was gone
    Moved,     // at another address (its other settings may have changed too)
    Changed,   // at the same address, with other settings
  };
  QDateTime time;  // when the search that saw it ended
  Kind kind = Kind::Appeared;
  MacAddress mac;
  QString label;        // the site's label; empty when it has none
  DeviceRecord record;  // as it answered now; gone: as it last answered
  // Moved, changed, and back with settings other than it went with: the values before, and
  // which settings differ from them (the address first when it moved).
  std::optional<DeviceRecord> previous;
  std::vector<Setting> differences;
  QDateTime lastSeen;  // gone: the end of the last search it answered
  // With a site given to the watch: whether the device is one of its devices; nothing without.
  std::optional<bool> inSite;

  Ipv4Address Address() const { return record.address; }
};

// A device the watch lists: as it last answered, and how many searches in a row have missed it
// since (fewer than K).
struct WatchedDevice {
  Device device;
  int misses = 0;
  QDateTime lastSeen;
};

// A device that is gone and not back: as it last answered.
struct GoneDevice {
  DeviceRecord record;
  QDateTime lastSeen;
  QDateTime goneAt;
};

class Watch {
 public:
  // `misses` is K, at least 1; throws std::invalid_argument for less.
  explicit Watch(int misses = kDefaultMisses);

  // The site's labels by MAC, which the events and the metrics name from now on.
  void SetLabels(std::unordered_map<MacAddress, QString> labels);
  // The site's devices by MAC with their labels (empty for a device without one): the events
  // name the labels and say whether each device is in the site.
  void SetSite(std::unordered_map<MacAddress, QString> devices);
  QString Label(MacAddress mac) const;

  // Takes one whole search: its devices as listed when it ended at `time`. Gives what happened
  // since the searches before, in the order of the list: the devices listed before in their
  // order (moved, changed, gone), then the new ones in the order found (appeared, back). A
  // device missed by fewer than K searches in a row and seen again gives nothing unless its
  // settings changed. A search stopped half-way must not be given: it would count as a miss.
  std::vector<WatchEvent> Update(const DeviceList& found, const QDateTime& time);

  // The devices listed now, for a table that keeps its order: those known in the order first
  // seen, new ones at the end (a device back from gone is new), gone ones removed.
  const std::vector<WatchedDevice>& Listed() const { return listed_; }
  DeviceList Current() const;
  // The devices gone and not back, the one gone longest first.
  const std::list<GoneDevice>& Gone() const { return gone_; }

  int Misses() const { return misses_; }
  std::uint64_t Searches() const { return searches_; }
  // The end of the last search; invalid before the first.
  const QDateTime& LastSearch() const { return lastSearch_; }
  // The devices that answered the last search.
  std::size_t SeenLast() const { return seenLast_; }

 private:
  void Forget(std::list<GoneDevice>::iterator gone);

  int misses_;
  std::unordered_map<MacAddress, QString> labels_;
  bool site_ = false;  // labels_ holds every device of a site
  std::vector<WatchedDevice> listed_;
  std::list<GoneDevice> gone_;
  std::unordered_map<MacAddress, std::list<GoneDevice>::iterator> goneByMac_;
  std::uint64_t searches_ = 0;
  QDateTime lastSearch_;
  std::size_t seenLast_ = 0;
};

}  // namespace dorix
