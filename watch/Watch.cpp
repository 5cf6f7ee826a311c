#include "watch/Watch.h"

#include <stdexcept>
#include <unordered_set>

namespace dorix {

Watch::Watch(int misses) : misses_(misses) {
  if (misses < 1) throw std::invalid_argument("a device is gone after at least one missed search");
}

void Watch::SetLabels(std::unordered_map<MacAddress, QString> labels) {
  labels_ = std::move(labels);
  site_ = false;
}

void Watch::SetSite(std::unordered_map<MacAddress, QString> devices) {
  labels_ = std::move(devices);
  site_ = true;
}

QString Watch::Label(MacAddress mac) const {
  const auto it = labels_.find(mac);
  return it == labels_.end() ? QString() : it->second;
}

std::vector<WatchEvent> Watch::Update(const DeviceList& found, const QDateTime& time) {
  ++searches_;
  lastSearch_ = time;
  // The list has one device per MAC; should a MAC come twice, its first counts.
  std::unordered_map<MacAddress, const Device*> now;
  now.reserve(found.size());
  for (const Device& d : found) now.emplace(d.Mac(), &d);
  seenLast_ = now.size();

  std::vector<WatchEvent> events;
  const auto event = [&](WatchEvent::Kind kind, const DeviceRecord& record) -> WatchEvent& {
    WatchEvent& e = events.emplace_back();
    e.time = time;
    e.kind = kind;
    e.mac = record.mac;
    e.label = Label(record.mac);
    if (site_) e.inSite = labels_.contains(record.mac);
    e.record = record;
    return e;
  };

  std::vector<WatchedDevice> listed;
  listed.reserve(listed_.size() + found.size());
  std::unordered_set<MacAddress> known;
  known.reserve(listed_.size() + found.size());
  for (WatchedDevice& w : listed_) {
    const auto seen = now.find(w.device.Mac());
    if (seen != now.end()) {
      const Device& d = *seen->second;
      if (std::vector<Setting> differences = DifferentSettings(w.device.record, d.record); !differences.empty()) {
        const bool moved = differences.front() == Setting::Address;
        WatchEvent& e = event(moved ? WatchEvent::Kind::Moved : WatchEvent::Kind::Changed, d.record);
        e.previous = w.device.record;
        e.differences = std::move(differences);
      }
      w.device = d;
      w.misses = 0;
      w.lastSeen = time;
    } else if (++w.misses >= misses_) {
      event(WatchEvent::Kind::Gone, w.device.record).lastSeen = w.lastSeen;
      gone_.push_back({w.device.record, w.lastSeen, time});
      goneByMac_.emplace(w.device.Mac(), std::prev(gone_.end()));
      continue;
    }
    known.insert(w.device.Mac());
    listed.push_back(std::move(w));
  }

  for (const Device& d : found) {
    if (now.at(d.Mac()) != &d || !known.insert(d.Mac()).second) continue;
    if (const auto gone = goneByMac_.find(d.Mac()); gone != goneByMac_.end()) {
      WatchEvent& e = event(WatchEvent::Kind::Back, d.record);
      const DeviceRecord& before = gone->second->record;
      if (std::vector<Setting> differences = DifferentSettings(before, d.record); !differences.empty()) {
        e.previous = before;
        e.differences = std::move(differences);
      }
      Forget(gone->second);
    } else {
      event(WatchEvent::Kind::Appeared, d.record);
    }
    listed.push_back({d, 0, time});
  }
  listed_ = std::move(listed);

  while (gone_.size() > kMaxRememberedGone) Forget(gone_.begin());
  return events;
}

void Watch::Forget(std::list<GoneDevice>::iterator gone) {
  goneByMac_.erase(gone->record.mac);
  gone_.erase(gone);
}

DeviceList Watch::Current() const {
  DeviceList devices;
  devices.reserve(listed_.size());
  for (const WatchedDevice& w : listed_) devices.push_back(w.device);
  return devices;
}

}  // namespace dorix
