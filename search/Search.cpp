#include "search/Search.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

#include "devices/DeviceList.h"
#include "platform/Errors.h"
#include "platform/ScopeExit.h"
#include "protocol/Datagram.h"
#include "protocol/Messages.h"

namespace dorix {
namespace {

bool Stopped(const SearchHooks& hooks) { return hooks.stopAsked && hooks.stopAsked(); }

// Which of the places ask a host: those on the interface the computer's route to it takes.
// Every place (an empty filter) when no route says, or the route's interface is none of theirs.
std::function<bool(const LocalAddress&)> RouteTakes(AdapterQuery& adapters, Ipv4Address host,
                                                    const std::vector<LocalAddress>& places) {
  const auto route = adapters.RouteTo(host);
  if (!route) return {};  // no route says: every address tries, as the system lets it
  const auto on = [route](const LocalAddress& a) {
    return a.ifIndex != 0 ? a.ifIndex == route->ifIndex : a.ip == route->source;
  };
  if (std::any_of(places.begin(), places.end(), on)) return on;
  // A route by an interface none of the places is on (this computer's own address goes by
  // loopback): the address the system would send from.
  const auto from = [route](const LocalAddress& a) { return a.ip == route->source; };
  if (std::any_of(places.begin(), places.end(), from)) return from;
  return {};
}

// Hosts 1 to 255 of the network's /24, each from the places its route takes, one host every
// 100 ms, the devices listed as they answer; then once more each host that has not answered,
// 5 ms apart. A full send queue is waited out; a host an address cannot send to is noted for
// that address ("10.77.1.7 (why)") and the sweep goes on.
void Sweep(const Engine& e, const Ipv4Network& network, std::span<const std::uint8_t> request, PassPlaces& from,
           const std::vector<LocalAddress>& places, const SearchHooks& hooks) {
  // Per place, the hosts no send reached and why; a host reached by its second request is no
  // longer one.
  std::map<std::size_t, std::map<std::uint32_t, QString>> failed;
  // Each host is asked from the addresses whose interface the computer's routes take to it
  // (asked by another, its requests would wait for an address resolution on the wrong wire),
  // within the same step.
  std::map<std::uint32_t, std::function<bool(const LocalAddress&)>> routes;
  for (std::uint32_t host = 1; host <= 255; ++host) {
    const Ipv4Address to(network.Base().Number() + host);
    routes[to.Number()] = RouteTakes(e.adapters, to, places);
  }
  const auto ask = [&](Ipv4Address to) {
    from.Each(
        [&](const LocalAddress&, std::size_t place) {
          try {
            // A full send queue (requests for hosts that never answer an address resolution)
            // drains as the resolutions give up: it is waited out, on the event loop, within
            // bounds.
            for (int waited = 0;; waited += kSendQueueWaitMs) {
              try {
                e.endpoint.SendFrom(place, to, wire::kDiscoveryPort, request);
                break;
              } catch (const SendQueueFull&) {
                if (waited >= kSendQueueMaxWaitMs || Stopped(hooks)) throw;
                e.waits.Pump(kSendQueueWaitMs);
              }
            }
            failed[place].erase(to.Number());
          } catch (const std::exception& ex) {
            // One host that cannot be sent to (no route, no ARP answer) costs the sweep nothing
            // else: the hosts asked before it keep their answers and the rest are still asked.
            failed[place][to.Number()] = QStringLiteral("%1 (%2)").arg(QString::fromStdString(to.Text()), OneLine(ex));
          }
        },
        routes[to.Number()]);
  };
  ScopeExit note([&] {
    for (const auto& [place, hosts] : failed) {
      for (const auto& [host, why] : hosts) from.NoteUnasked(place, why);
    }
  });
  // The devices are listed as they answer, in the order the run's end gives them.
  std::uint32_t listed = 0;
  const auto listNew = [&] {
    if (!hooks.listed || e.store.ReplyBytes() == listed) return;
    listed = e.store.ReplyBytes();
    hooks.listed(StoredDevices(e, places));
  };
  const auto progress = [&](int hosts) {
    if (hooks.progress) hooks.progress(hosts);
  };
  progress(0);
  for (std::uint32_t host = 1; host <= 255; ++host) {
    progress(static_cast<int>(host));
    ask(Ipv4Address(network.Base().Number() + host));
    // The window handles its messages all through the step: STOP or a close ends the sweep
    // here, before the next host, for every address at once.
    e.waits.Pump(kSweepHostWaitMs);
    listNew();
    if (Stopped(hooks)) return;
  }
  // A request or its answer may have been lost: each host that has not answered is asked once
  // more, a few milliseconds apart, before the pass's wait.
  std::set<std::uint32_t> answered;
  for (const DeviceRecord& r : e.store.Records()) answered.insert(r.address.Number());
  for (std::uint32_t host = 1; host <= 255; ++host) {
    const Ipv4Address to(network.Base().Number() + host);
    if (answered.contains(to.Number())) continue;
    ask(to);
    e.waits.Pump(kSweepRepeatGapMs);
    listNew();
    if (Stopped(hooks)) return;
  }
}

}  // namespace

PassSchedule SearchSchedule(int waitMs) { return {{0, waitMs * 3 / 10, waitMs * 6 / 10}, waitMs}; }

QStringList SearchResult::Troubles() const {
  QStringList troubles =
      UnusedAddressesTexts(QStringLiteral("These local addresses were not searched:"),
                           QStringLiteral("The devices found from the other addresses are listed."), lost, failures);
  if (!Searched()) troubles.prepend(unsearchable);
  return troubles;
}

QString SearchResult::UnsearchedLine() const {
  QString line = unsearchable.section(u':', 0, 0);
  if (!line.isEmpty()) line[0] = line[0].toLower();
  return QStringLiteral("Not searched: ") + line;
}

SearchResult Search(const Engine& e, const SearchQuery& query, const SearchHooks& hooks) {
  const auto message = SearchRequest();
  // The endpoint may still be open from its start, bound to every local address: it is closed
  // first, so that the reset below meets no append and every address is opened as its own place.
  e.endpoint.Close();
  e.store.ResetReplies();

  SearchResult result;
  // A plugged adapter is searched and a vanished one skipped, without a restart.
  result.lost = e.TakeInventory();
  const bool broadcast = query.mode == SearchQuery::Mode::Broadcast;
  // An interface that cannot broadcast (a point-to-point link) gets no broadcast pass; its
  // report block says so. A specific address is asked through it all the same.
  result.places = broadcast ? BroadcastPlaces(e.inventory.report) : SearchedPlaces(e.inventory.report);
  const PassSchedule schedule = SearchSchedule(query.waitMs);
  const std::vector<LocalAddress>& places = result.places;
  if (places.empty()) {
    // Nothing to send from: nothing is sent, and no wait is waited for answers that cannot come.
    result.unsearchable = QString::fromLatin1(SearchedPlaces(e.inventory.report).empty() ? kNoAddressToSearchFrom
                                                                                         : kNoAddressToBroadcastFrom);
    if (hooks.progress) hooks.progress(0);
    return result;
  }
  if (broadcast) {
    result.failures = BroadcastSearch(e, places, schedule);
  } else if (query.mode == SearchQuery::Mode::Host) {
    result.failures = RunPasses(places, e.endpoint, e.waits, schedule, [&](PassPlaces& from) {
      from.Each([&](const LocalAddress&,
                    std::size_t place) { e.endpoint.SendFrom(place, query.target, wire::kDiscoveryPort, message); },
                RouteTakes(e.adapters, query.target, places));
    });
  } else {
    // A sweep asks each host once in its own step; one wait follows for the last answers.
    result.failures = RunPasses(places, e.endpoint, e.waits, PassSchedule{{0}, query.waitMs}, [&](PassPlaces& from) {
      Sweep(e, Ipv4Network::Slash24(query.target), message, from, places, hooks);
    });
  }
  if (hooks.progress) hooks.progress(0);
  // A sweep asks a host once, and again when it did not answer: how many requests reached a
  // device is not known there.
  const int requests = query.mode == SearchQuery::Mode::Sweep ? 0 : static_cast<int>(schedule.sendsAt.size());
  result.devices = StoredDevices(e, places, requests);
  return result;
}

PassFailures BroadcastSearch(const Engine& e, const std::vector<LocalAddress>& places, const PassSchedule& schedule) {
  const auto request = SearchRequest();
  return RunPasses(places, e.endpoint, e.waits, schedule, [&](PassPlaces& from) {
    from.Each([&](const LocalAddress&, std::size_t place) {
      e.endpoint.BroadcastFrom(place, request, wire::kDiscoveryPort);
    });
  });
}

DeviceList StoredDevices(const Engine& e, const std::vector<LocalAddress>& places, int requestsPerPlace) {
  DeviceList devices;
  e.store.ReadRecordsWithOrigins([&](std::span<const std::uint8_t> records, std::span<const AnswerOrigin> origins) {
    devices = ReadDevices(records, origins, places, e.inventory.report, requestsPerPlace);
  });
  return devices;
}

}  // namespace dorix
