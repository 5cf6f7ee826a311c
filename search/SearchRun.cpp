#include "search/SearchRun.h"

#include <QDateTime>
#include <algorithm>
#include <exception>
#include <map>
#include <set>

#include "devices/DeviceList.h"
#include "devices/SearchChanges.h"
#include "interfaces/AnswerOrigin.h"
#include "interfaces/Passes.h"
#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/ScopeExit.h"
#include "protocol/Datagram.h"
#include "protocol/Messages.h"
#include "session/Inventory.h"
#include "site/Site.h"
#include "table/DeviceTable.h"

namespace dorix {
namespace {

const char* const kAddressFail = "IP Address input Fail!";

}  // namespace

PassSchedule SearchSchedule(int waitMs) { return {{0, waitMs * 3 / 10, waitMs * 6 / 10}, waitMs}; }

void SearchRun::Run() {
  c_.state.devices.clear();
  ShowDevices(c_.view.Grid(), c_.state.devices);

  ClearPanel();

  // The mode cannot change during a run: the Search box is disabled while a specific address
  // is searched, and a broadcast run handles no window messages.
  Ipv4Address target;
  if (c_.view.SpecificAddressChecked()) {
    const auto typed = ReadTypedAddress(c_.view.Text(Field::SweepAddress));
    if (!typed) {
      c_.dialogs.ShowMessage(QString::fromLatin1(kAddressFail));
      return;
    }
    target = *typed;
  }

  const auto request = SearchRequest();
  // The endpoint may still be open from window creation, bound to every local address: it is
  // closed first, so that the reset below meets no append and every address is opened as its own place.
  c_.endpoint.Close();
  store_.ResetReplies();

  // A plugged adapter is searched and a vanished one skipped, without a restart.
  const QStringList lost = TakeInventory(c_);
  // An interface that cannot broadcast (a point-to-point link) gets no broadcast pass; its
  // report block says so. A specific address is asked through it all the same.
  const std::vector<LocalAddress> places =
      c_.view.SpecificAddressChecked() ? SearchedPlaces(c_.state.report) : BroadcastPlaces(c_.state.report);
  const PassFailures failures =
      !c_.view.SpecificAddressChecked()
          ? Broadcast(places)
          : RunPasses(places, c_.endpoint, c_.waits, IsSweep() ? PassSchedule{{0}, schedule_.waitMs} : schedule_,
                      [&](PassPlaces& from) { Ask(request, target, from, places); });
  c_.view.SetSweepProgress(0);
  ListReplies(places, true);
  ReportUnsearched(lost, failures);
}

PassFailures SearchRun::Broadcast(const std::vector<LocalAddress>& places) {
  const auto request = SearchRequest();
  return RunPasses(places, c_.endpoint, c_.waits, schedule_, [&](PassPlaces& from) {
    from.Each([&](const LocalAddress&, std::size_t place) {
      c_.endpoint.BroadcastFrom(place, request, wire::kDiscoveryPort);
    });
  });
}

void SearchRun::ReportUnsearched(const QStringList& lost, const PassFailures& failures) {
  ReportUnusedAddresses(c_.dialogs, QStringLiteral("These local addresses were not searched:"),
                        QStringLiteral("The devices found from the other addresses are listed."), lost, failures);
}

void SearchRun::ClearPanel() {
  for (const FieldGroup group : kFieldGroups) c_.view.SetOctetTexts(group, {"0", "0", "0", "0"});
  c_.view.SetText(Field::Mac, QString());
  c_.state.selectedMac.reset();
}

void SearchRun::EmptyPanel() {
  ClearPanel();
  c_.view.SetText(Field::SoftwareIp, QString());
  c_.view.SetText(Field::SoftwarePort, QStringLiteral("0"));
  c_.view.SetText(Field::TerminalId, QStringLiteral("0"));
}

void SearchRun::ListReplies(const std::vector<LocalAddress>& places, bool final) {
  DeviceList devices;
  store_.ReadRecordsWithOrigins([&](std::span<const std::uint8_t> records, std::span<const AnswerOrigin> origins) {
    devices = ReadDevices(records, origins, places, c_.state.report);
  });
  if (final) {
    Present(std::move(devices));
  } else {
    c_.state.devices = std::move(devices);
    ShowDevices(c_.view.Grid(), c_.state.devices);
  }
}

void SearchRun::Present(DeviceList devices) {
  if (c_.state.searched) {
    const SearchChanges changes = CompareSearches(c_.state.previous, devices);
    NoteChanges(devices, changes);
    c_.view.ShowSearchChanges(changes.Summary(), changes.Details());
  }
  if (c_.state.site) {
    const bool seen = std::any_of(devices.begin(), devices.end(),
                                  [&](const Device& d) { return c_.state.site->Get().Find(d.Mac()) != nullptr; });
    if (seen) {
      const QDateTime now = QDateTime::currentDateTime();
      UpdateLastSeen(c_.state.site->Edit(), devices, now.toOffsetFromUtc(now.offsetFromUtc()));
    }
    NoteSite(devices, c_.state.site->Get());
  }
  c_.state.devices = std::move(devices);
  c_.state.previous = c_.state.devices;
  c_.state.searched = true;
  ShowDevices(c_.view.Grid(), c_.state.devices);
}

void SearchRun::Ask(std::span<const std::uint8_t> request, Ipv4Address target, PassPlaces& from,
                    const std::vector<LocalAddress>& places) {
  if (IsSweep()) {
    Sweep(Ipv4Network::Slash24(target), request, from, places);
  } else {
    from.Each([&](const LocalAddress&,
                  std::size_t place) { c_.endpoint.SendFrom(place, target, wire::kDiscoveryPort, request); },
              RouteTakes(target, places));
  }
}

std::function<bool(const LocalAddress&)> SearchRun::RouteTakes(Ipv4Address host,
                                                               const std::vector<LocalAddress>& places) {
  const auto route = c_.adapters.RouteTo(host);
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

bool SearchRun::IsSweep() const {
  // "192.168.0.0" sweeps the /24 network; "192.168.0.100" is one host, as its last two
  // characters are "00", not ".0".
  return c_.view.SpecificAddressChecked() && c_.view.Text(Field::SweepAddress).endsWith(QLatin1String(".0"));
}

void SearchRun::Sweep(const Ipv4Network& network, std::span<const std::uint8_t> request, PassPlaces& from,
                      const std::vector<LocalAddress>& places) {
  // Per place, the hosts no send reached and why; a host reached by its second request is no
  // longer one.
  std::map<std::size_t, std::map<std::uint32_t, QString>> failed;
  // Each host is asked from the addresses whose interface the computer's routes take to it
  // (asked by another, its requests would wait for an address resolution on the wrong wire),
  // within the same step.
  std::map<std::uint32_t, std::function<bool(const LocalAddress&)>> routes;
  for (std::uint32_t host = 1; host <= 255; ++host) {
    const Ipv4Address to(network.Base().Number() + host);
    routes[to.Number()] = RouteTakes(to, places);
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
                c_.endpoint.SendFrom(place, to, wire::kDiscoveryPort, request);
                break;
              } catch (const SendQueueFull&) {
                if (waited >= kSendQueueMaxWaitMs || !c_.state.scanning) throw;
                c_.waits.Pump(kSendQueueWaitMs);
              }
            }
            failed[place].erase(to.Number());
          } catch (const std::exception& e) {
            // One host that cannot be sent to (no route, no ARP answer) costs the sweep nothing
            // else: the hosts asked before it keep their answers and the rest are still asked.
            failed[place][to.Number()] = QStringLiteral("%1 (%2)").arg(QString::fromStdString(to.Text()), OneLine(e));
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
    if (store_.ReplyBytes() == listed) return;
    listed = store_.ReplyBytes();
    ListReplies(places, false);
  };
  c_.view.SetSweepProgress(0);
  for (std::uint32_t host = 1; host <= 255; ++host) {
    c_.view.SetSweepProgress(c_.view.SweepProgress() + 1);
    ask(Ipv4Address(network.Base().Number() + host));
    // The window handles its messages all through the step: STOP or a close ends the sweep
    // here, before the next host, for every address at once.
    c_.waits.Pump(kSweepHostWaitMs);
    listNew();
    if (!c_.state.scanning) return;
  }
  // A request or its answer may have been lost: each host that has not answered is asked once
  // more, a few milliseconds apart, before the pass's wait.
  std::set<std::uint32_t> answered;
  for (const DeviceRecord& r : store_.Records()) answered.insert(r.address.Number());
  for (std::uint32_t host = 1; host <= 255; ++host) {
    const Ipv4Address to(network.Base().Number() + host);
    if (answered.contains(to.Number())) continue;
    ask(to);
    c_.waits.Pump(kSweepRepeatGapMs);
    listNew();
    if (!c_.state.scanning) return;
  }
}

void SearchRun::Refresh() {
  // The window is back to normal however the search ends, an error included.
  ScopeExit restore([this] { RestoreNormalState(); });
  if (c_.view.SpecificAddressChecked()) {
    c_.view.SetSearching(true);
    c_.state.scanning = true;
    if (!ReadTypedAddress(c_.view.Text(Field::SweepAddress))) {
      c_.dialogs.ShowMessage(QString::fromLatin1(kAddressFail));
      c_.view.SetText(Field::SweepAddress, QString());
      return;
    }
  }
  Run();
}

void SearchRun::RestoreNormalState() {
  c_.view.SetSearching(false);
  c_.state.scanning = false;
}

}  // namespace dorix
