/*
 * Refreshes the stored adapter list and derives the report and the addresses to search from it.
 * The caller's inventory is both the previous state to compare with and the place for the new one,
 * so losses are worked out before it is overwritten. An unchanged or unreadable list leaves the
 * stored addresses alone.
 */
#include "interfaces/Inventory.h"

#include <algorithm>
#include <exception>

namespace dorix {

InventoryTaken TakeInventory(AdapterQuery& query, Inventory& s) {
  InventoryTaken taken;
  std::vector<NetworkAdapter> adapters;
  try {
    adapters = query.Adapters();
  } catch (const std::exception& e) {
    if (!s.taken) {
      // No addresses then: the report says why, and no search sends anything.
      s.taken = true;
      taken.report = QStringList{QString::fromUtf8(e.what())};
    }
    return taken;
  }
  // Without the taken test, a first reading with no adapters would equal the empty inventory and
  // give no report.
  if (s.taken && adapters == s.adapters) return taken;

  InterfaceReport report = BuildInterfaceReport(adapters);
  for (const Ipv4Address ip : s.localIPs) {
    const auto now = std::find_if(report.addresses.begin(), report.addresses.end(),
                                  [&](const LocalAddress& a) { return a.ip == ip; });
    const QString text = QString::fromStdString(ip.Text());
    if (now == report.addresses.end()) {
      taken.lost << text + QStringLiteral(": no longer on this computer");
    } else if (!now->Searched()) {
      taken.lost << text + QStringLiteral(": ") + now->notSearched;
    }
  }
  s.taken = true;
  s.adapters = std::move(adapters);
  s.report = std::move(report);
  s.localIPs = SearchedAddresses(s.report);
  taken.report = s.report.lines;
  return taken;
}

}  // namespace dorix
