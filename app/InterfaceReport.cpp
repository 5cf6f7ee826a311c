/*
 * Turns the adapter list into display lines and a flat list of local addresses, from which
 * SweepBase picks the first usable one, so adapter order decides the proposed base.
 */
#include "app/InterfaceReport.h"

#include <algorithm>

#include "discovery/FormState.h"

namespace dorix {
namespace {

const QString kStars(45, u'*');

}  // namespace

// An adapter without addresses still gets its description, asterisks and empty line; one with two
// addresses gives 2 + 14 + 1 = 17 lines.
InterfaceReport BuildInterfaceReport(const std::vector<AdapterInfo>& adapters) {
  InterfaceReport report;
  const std::size_t adapterCount = std::min<std::size_t>(adapters.size(), kMaxAdapters);
  for (std::size_t a = 0; a < adapterCount; ++a) {
    const AdapterInfo& adapter = adapters[a];
    report.lines << QString::fromLocal8Bit(adapter.Description) << kStars;
    // Only the adapter's first gateway is reported, repeated for each of its addresses.
    const QString gateway =
        adapter.GatewayList.empty() ? QStringLiteral("0.0.0.0") : QString::fromStdString(adapter.GatewayList.front());
    const std::size_t addressCount = std::min<std::size_t>(adapter.IpAddressList.size(), kMaxAddressesPerAdapter);
    for (std::size_t i = 0; i < addressCount; ++i) {
      const QString ip = QString::fromStdString(adapter.IpAddressList[i].IpAddress);
      const QString mask = QString::fromStdString(adapter.IpAddressList[i].IpMask);
      report.localIPs.push_back(ip);
      report.lines << QString() << QStringLiteral("  Active Route : ") << QStringLiteral("\tIP Address : ") + ip
                   << QStringLiteral("\tSubnet Mask : ") + mask << QStringLiteral("\tGateway : ") + gateway
                   << QString() << kStars;
    }
    report.lines << QString();
  }
  return report;
}

QString SweepBase(const std::vector<QString>& localIPs) {
  const auto usable = std::find_if(localIPs.begin(), localIPs.end(), IsUsableAddress);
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
