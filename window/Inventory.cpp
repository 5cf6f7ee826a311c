/*
 * Reads the adapters and, when they differ from the stored inventory, replaces inventory, report
 * and address list together, shows the report and returns a line for each address that lost its
 * pass.
 */
#include "window/Inventory.h"

#include <algorithm>
#include <exception>

#include "interfaces/LocalAddresses.h"
#include "window/FormContext.h"

namespace dorix {

QStringList TakeInventory(const FormContext& c) {
  FormState& s = c.state;
  std::vector<NetworkAdapter> adapters;
  try {
    adapters = c.adapters.Adapters();
  } catch (const std::exception& e) {
    // A later failure shows nothing and leaves the state as it was.
    if (!s.inventoryTaken) {
      // No addresses then: the report says why, and no search sends anything.
      s.inventoryTaken = true;
      c.view.ShowReport({QString::fromUtf8(e.what())});
    }
    return {};
  }
  // Without the flag, a first inventory with no adapters would equal the initial empty list and
  // its report would never be shown.
  if (s.inventoryTaken && adapters == s.adapters) return {};

  InterfaceReport report = BuildInterfaceReport(adapters);
  QStringList lost;
  // Must run before localIPs is overwritten below, since it holds the previous addresses.
  for (const QString& ip : s.localIPs) {
    const auto now = std::find_if(report.addresses.begin(), report.addresses.end(),
                                  [&](const LocalAddress& a) { return a.IpText() == ip; });
    if (now == report.addresses.end()) {
      lost << ip + QStringLiteral(": no longer on this computer");
    } else if (!now->Searched()) {
      lost << ip + QStringLiteral(": ") + now->notSearched;
    }
  }
  s.inventoryTaken = true;
  s.adapters = std::move(adapters);
  s.report = std::move(report);
  s.localIPs = SearchedAddresses(s.report);
  c.view.ShowReport(s.report.lines);
  return lost;
}

}  // namespace dorix
