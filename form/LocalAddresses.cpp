/*
 * Turns the adapter list into the memo's report and the addresses to search from, and keeps both
 * current in the form state. TakeInventory drives this: it queries the adapters, stops when
 * nothing has changed, builds a new report, compares it with the addresses searched so far, and
 * only then replaces the stored state. Its result names the addresses that dropped out, each with
 * a reason.
 */
#include "form/LocalAddresses.h"

#include <algorithm>
#include <exception>

#include "form/FormContext.h"
#include "protocol/TextForms.h"

namespace dorix {
namespace {

const QString kStars(45, u'*');

bool HasAddress(const IpAddrString& entry) { return !entry.ipAddress.empty() && entry.ipAddress != "0.0.0.0"; }

// Text that does not read as a dotted quad counts as not link-local.
bool IsLinkLocal(const std::string& ip) {
  const auto octets = ReadDottedQuad(ip);
  return octets && (*octets)[0] == 169 && (*octets)[1] == 254;
}

// Empty text means the address is searched. The interface's state is tested first, so a link-local
// address on an interface that is down reports the interface, not its own kind.
QString WhyNotSearched(const AdapterInfo& adapter, const IpAddrString& entry,
                       const std::vector<const IpAddrString*>& entries) {
  if (!adapter.up) return QStringLiteral("the interface is down");
  if (!adapter.carrier) return QStringLiteral("the interface has no link");
  if (IsLinkLocal(entry.ipAddress)) {
    // A link-local address beside a real one reaches nobody the real one does not.
    for (const IpAddrString* other : entries) {
      if (!IsLinkLocal(other->ipAddress)) {
        return QStringLiteral("link-local, and the interface also has ") + QString::fromStdString(other->ipAddress);
      }
    }
  }
  return {};
}

}  // namespace

InterfaceReport BuildInterfaceReport(const std::vector<AdapterInfo>& adapters) {
  InterfaceReport report;
  QStringList withoutAddress;
  for (const AdapterInfo& adapter : adapters) {
    const QString description = QString::fromLocal8Bit(adapter.description);
    std::vector<const IpAddrString*> entries;
    for (const IpAddrString& entry : adapter.ipAddressList) {
      // Entries without an address are passed over before they can use up one of the places. The
      // pointers lead into the caller's adapter list, which must stay unchanged while they are in
      // use.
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
    const QString gateway =
        adapter.gatewayList.empty() ? QStringLiteral("0.0.0.0") : QString::fromStdString(adapter.gatewayList.front());
    for (const IpAddrString* entry : entries) {
      LocalAddress a;
      a.adapter = description;
      a.ifIndex = adapter.index;
      a.ip = QString::fromStdString(entry->ipAddress);
      a.mask = QString::fromStdString(entry->ipMask);
      a.gateway = gateway;
      // The whole list goes along because a link-local address is judged by its neighbours on the
      // same adapter.
      a.notSearched = WhyNotSearched(adapter, *entry, entries);
      // With the two lines added below, each address takes seven lines, or eight when it has a
      // reason for not being searched.
      report.lines << QString() << QStringLiteral("  Active Route : ") << QStringLiteral("\tIP Address : ") + a.ip
                   << QStringLiteral("\tSubnet Mask : ") + a.mask << QStringLiteral("\tGateway : ") + gateway;
      if (!a.Searched()) report.lines << QStringLiteral("\tNot searched: ") + a.notSearched;
      report.lines << QString() << kStars;
      report.addresses.push_back(std::move(a));
    }
    report.lines << QString();
  }
  report.lines << withoutAddress;
  return report;
}

std::vector<QString> SearchedAddresses(const InterfaceReport& report) {
  std::vector<QString> ips;
  for (const LocalAddress& a : report.addresses) {
    if (a.Searched()) ips.push_back(a.ip);
  }
  return ips;
}

QString SweepBase(const std::vector<QString>& localIPs) {
  const auto usable = std::find_if(localIPs.begin(), localIPs.end(),
                                   [](const QString& ip) { return IsUsableAddress(ip.toStdString()); });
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

QStringList TakeInventory(const FormContext& c) {
  FormState& s = c.state;
  std::vector<AdapterInfo> adapters;
  try {
    adapters = c.adapters.GetAdaptersInfo();
  } catch (const std::exception& e) {
    // A first failure counts as an inventory, so its message is shown once. A later failure leaves
    // the last report and its addresses in use.
    if (!s.inventoryTaken) {
      // No addresses then: the report says why, and no search sends anything.
      s.inventoryTaken = true;
      c.view.ShowReport({QString::fromUtf8(e.what())});
    }
    return {};
  }
  if (s.inventoryTaken && adapters == s.adapters) return {};

  InterfaceReport report = BuildInterfaceReport(adapters);
  QStringList lost;
  // Must run before the state is replaced below: localIPs still holds the old addresses while
  // report describes the new ones.
  for (const QString& ip : s.localIPs) {
    const auto now = std::find_if(report.addresses.begin(), report.addresses.end(),
                                  [&](const LocalAddress& a) { return a.ip == ip; });
    if (now == report.addresses.end()) {
      lost << ip + QStringLiteral(": no longer on this computer");
    } else if (!now->Searched()) {
      lost << ip + QStringLiteral(": ") + now->notSearched;
    }
  }
  s.inventoryTaken = true;
  s.adapters = std::move(adapters);
  s.report = std::move(report);
  // Reads the stored report, since the local one has just been moved from.
  s.localIPs = SearchedAddresses(s.report);
  c.view.ShowReport(s.report.lines);
  return lost;
}

}  // namespace dorix
