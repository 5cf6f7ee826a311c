#include "devices/DeviceList.h"

#include <algorithm>

#include "devices/DeviceNotes.h"

namespace dorix {

namespace {

// Every interface of the report that heard it, each once; and of those the one to work in.
void PlaceDevice(Device& d, const AnswerOrigin& origin, const InterfaceReport& report) {
  for (const net::Local& place : origin.Places()) {
    const auto a = HeardOn(place, d.Address(), report);
    if (!a) continue;
    const bool listed = std::any_of(d.answeredOn.begin(), d.answeredOn.end(), [&](const LocalAddress& o) {
      return o.ip == a->ip && o.ifIndex == a->ifIndex && o.adapter == a->adapter;
    });
    if (!listed) d.answeredOn.push_back(*a);
  }
  const auto holder = std::find_if(d.answeredOn.begin(), d.answeredOn.end(),
                                   [&](const LocalAddress& a) { return a.Network().Contains(d.Address()); });
  if (!d.answeredOn.empty()) d.heardOn = holder != d.answeredOn.end() ? *holder : d.answeredOn.front();
  d.otherAddresses = origin.OtherAddresses();
  d.sentFrom = origin.SentFromAddresses();
  d.reachedByUnicast = origin.reachedByUnicast;
}

}  // namespace

DeviceList ReadDevices(std::span<const std::uint8_t> records, std::span<const AnswerOrigin> origins,
                       const std::vector<LocalAddress>& places, const InterfaceReport& report, int requestsPerPlace) {
  const std::size_t count = std::min(records.size() / wire::record::kSize, origins.size());
  DeviceList devices(count);
  std::vector<std::size_t> placeOf(count, places.size());
  for (std::size_t i = 0; i < count; ++i) {
    Device& d = devices[i];
    d.record = ReadDeviceRecord(records.subspan(i * wire::record::kSize).first<wire::record::kSize>());
    PlaceDevice(d, origins[i], report);
    d.answeredAsTwo = origins[i].AnsweredAsTwo(requestsPerPlace);
    // Grouped by the place that heard its first answer, as the table lists them.
    const auto first = HeardOn(origins[i].heardOn, d.Address(), report);
    if (!first) continue;
    for (std::size_t p = 0; p < places.size(); ++p) {
      if (places[p].ip == first->ip && places[p].ifIndex == first->ifIndex) {
        placeOf[i] = p;
        break;
      }
    }
  }
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return placeOf[x] < placeOf[y]; });
  DeviceList sorted;
  sorted.reserve(count);
  for (const std::size_t i : order) sorted.push_back(std::move(devices[i]));
  NoteDevices(sorted, report);
  return sorted;
}

}  // namespace dorix
