/*
 * Turns the adapter list into the memo's lines and a list of addresses, in one walk so that both
 * keep the same order. An address stays in the report even when it gets no pass; its notSearched
 * text then holds the reason. The functions after it filter the finished report by that text and
 * by the broadcast flag, without asking the system again.
 */
#include "interfaces/LocalAddresses.h"

#include <algorithm>
#include <map>

namespace dorix {
namespace {

const QString kStars(45, u'*');

bool HasAddress(const AdapterAddress& entry) { return !entry.ip.IsUnspecified(); }

// An empty result means the address may be searched. Down is tested before the missing link, so an
// interface with both is reported as down.
QString WhyNotSearched(const NetworkAdapter& adapter) {
  if (!adapter.up) return QStringLiteral("the interface is down");
  if (!adapter.carrier) return QStringLiteral("the interface has no link");
  return {};
}

}  // namespace

QString LocalAddress::InterfaceText() const {
  const auto prefix = mask.PrefixLength();
  // A mask that has no prefix length is written out in full after the slash.
  return adapter + QStringLiteral(" (") + IpText() + u'/' +
         (prefix ? QString::number(*prefix) : QString::fromStdString(mask.Text())) + u')';
}

InterfaceReport BuildInterfaceReport(const std::vector<NetworkAdapter>& adapters, bool oneSocketPerAddress) {
  InterfaceReport report;
  std::map<Ipv4Address, QString> searchedBy;  // each address searched, and the adapter it is searched on
  QStringList withoutAddress;
  for (const NetworkAdapter& adapter : adapters) {
    const QString description = QString::fromLocal8Bit(adapter.description);
    std::vector<const AdapterAddress*> entries;
    for (const AdapterAddress& entry : adapter.addresses) {
      // Unspecified addresses are passed over before the limit is applied, so they use up none of
      // the 16. Addresses past the limit get neither lines nor an entry in the report.
      if (HasAddress(entry) && entries.size() < static_cast<std::size_t>(kMaxAddressesPerAdapter)) {
        entries.push_back(&entry);
      }
    }
    if (entries.empty()) {
      // Containers and virtual switches bring many of these: they take no place of the walk.
      withoutAddress << description + QStringLiteral(": no IPv4 address");
      continue;
    }
    report.lines << description << kStars;
    const Ipv4Address gateway = adapter.gateways.empty() ? Ipv4Address() : adapter.gateways.front();
    for (const AdapterAddress* entry : entries) {
      LocalAddress a;
      a.adapter = description;
      a.ifIndex = adapter.index;
      a.ip = entry->ip;
      a.mask = entry->mask;
      a.gateway = gateway;
      a.notSearched = WhyNotSearched(adapter);
      a.broadcast = adapter.broadcast;
      if (a.Searched() && oneSocketPerAddress) {
        // One socket serves an address, and the system picks the interface it leaves by.
        const auto [first, added] = searchedBy.emplace(a.ip, description);
        // When the address is already in the map, emplace keeps the old entry, so first->second
        // names the adapter that came earlier.
        if (!added) a.notSearched = QStringLiteral("%1 has the same address and is searched for it").arg(first->second);
      }
      report.lines << QString() << QStringLiteral("  Active Route : ")
                   << QStringLiteral("\tIP Address : ") + QString::fromStdString(entry->ip.Text())
                   << QStringLiteral("\tSubnet Mask : ") + QString::fromStdString(entry->mask.Text())
                   << QStringLiteral("\tGateway : ") + QString::fromStdString(gateway.Text());
      if (!a.Searched()) {
        report.lines << QStringLiteral("\tNot searched: ") + a.notSearched;
      } else if (!a.broadcast) {
        report.lines << QStringLiteral("\tNot searched by broadcast: point-to-point link");
      }
      report.lines << QString() << kStars;
      report.addresses.push_back(std::move(a));
    }
    report.lines << QString();
  }
  report.lines << withoutAddress;
  return report;
}

std::vector<LocalAddress> SearchedPlaces(const InterfaceReport& report) {
  std::vector<LocalAddress> places;
  for (const LocalAddress& a : report.addresses) {
    if (a.Searched()) places.push_back(a);
  }
  return places;
}

std::vector<LocalAddress> BroadcastPlaces(const InterfaceReport& report) {
  std::vector<LocalAddress> places = SearchedPlaces(report);
  std::erase_if(places, [](const LocalAddress& a) { return !a.broadcast; });
  return places;
}

// Same filter and order as SearchedPlaces, and an address that two interfaces share is listed
// twice if both are searched.
std::vector<Ipv4Address> SearchedAddresses(const InterfaceReport& report) {
  std::vector<Ipv4Address> ips;
  for (const LocalAddress& a : report.addresses) {
    if (a.Searched()) ips.push_back(a.ip);
  }
  return ips;
}

QString SweepBase(const std::vector<Ipv4Address>& localIPs) {
  const auto usable =
      std::find_if(localIPs.begin(), localIPs.end(), [](Ipv4Address ip) { return !ip.IsUnspecified(); });
  if (usable == localIPs.end()) return {};
  return QString::fromStdString(Ipv4Network::Slash24(*usable).Base().Text());
}

}  // namespace dorix
