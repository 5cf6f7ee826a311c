#include "interfaces/LocalAddresses.h"

#include <algorithm>


namespace dorix {
namespace {

const QString kStars(45, u'*');

bool HasAddress(const AdapterAddress& entry) { return !entry.ip.empty() && entry.ip != "0.0.0.0"; }

Ipv4Address AddressOf(const std::string& text) { return Ipv4Address::Read(text).value_or(Ipv4Address()); }

QString WhyNotSearched(const NetworkAdapter& adapter) {
  if (!adapter.up) return QStringLiteral("the interface is down");
  if (!adapter.carrier) return QStringLiteral("the interface has no link");
  return {};
}

}  // namespace

QString LocalAddress::InterfaceText() const {
  const auto prefix = mask.PrefixLength();
  return adapter + QStringLiteral(" (") + IpText() + u'/' +
         (prefix ? QString::number(*prefix) : QString::fromStdString(mask.Text())) + u')';
}

InterfaceReport BuildInterfaceReport(const std::vector<NetworkAdapter>& adapters) {
  InterfaceReport report;
  QStringList withoutAddress;
  for (const NetworkAdapter& adapter : adapters) {
    const QString description = QString::fromLocal8Bit(adapter.description);
    std::vector<const AdapterAddress*> entries;
    for (const AdapterAddress& entry : adapter.addresses) {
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
    const std::string gateway = adapter.gateways.empty() ? "0.0.0.0" : adapter.gateways.front();
    for (const AdapterAddress* entry : entries) {
      LocalAddress a;
      a.adapter = description;
      a.ifIndex = adapter.index;
      a.ip = AddressOf(entry->ip);
      a.mask = AddressOf(entry->mask);
      a.gateway = AddressOf(gateway);
      a.notSearched = WhyNotSearched(adapter);
      a.broadcast = adapter.broadcast;
      // The report shows the texts as the system gave them.
      report.lines << QString() << QStringLiteral("  Active Route : ")
                   << QStringLiteral("\tIP Address : ") + QString::fromStdString(entry->ip)
                   << QStringLiteral("\tSubnet Mask : ") + QString::fromStdString(entry->mask)
                   << QStringLiteral("\tGateway : ") + QString::fromStdString(gateway);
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

std::vector<QString> SearchedAddresses(const InterfaceReport& report) {
  std::vector<QString> ips;
  for (const LocalAddress& a : report.addresses) {
    if (a.Searched()) ips.push_back(a.IpText());
  }
  return ips;
}

QString SweepBase(const std::vector<QString>& localIPs) {
  const auto usable = std::find_if(localIPs.begin(), localIPs.end(),
                                   [](const QString& ip) { return ip != QLatin1String("0.0.0.0"); });
  if (usable == localIPs.end()) return {};
  const QString& t = *usable;
  qsizetype cut = -1;  // index of the third dot, or the last one when there are fewer
  qsizetype from = 0;
  for (int dots = 0; dots < 3; ++dots) {
    const qsizetype dot = t.indexOf(u'.', from);
    if (dot < 0) break;
    cut = dot;
    from = dot + 1;
  }
  return t.left(cut + 1) + u'0';
}

}  // namespace dorix
