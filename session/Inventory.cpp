#include "session/Inventory.h"

#include <algorithm>
#include <exception>

#include "interfaces/LocalAddresses.h"
#include "session/FormContext.h"

namespace dorix {

QStringList TakeInventory(const FormContext& c) {
  FormState& s = c.state;
  std::vector<NetworkAdapter> adapters;
  try {
    adapters = c.adapters.Adapters();
  } catch (const std::exception& e) {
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
  for (const Ipv4Address ip : s.localIPs) {
    const auto now = std::find_if(report.addresses.begin(), report.addresses.end(),
                                  [&](const LocalAddress& a) { return a.ip == ip; });
    const QString text = QString::fromStdString(ip.Text());
    if (now == report.addresses.end()) {
      lost << text + QStringLiteral(": no longer on this computer");
    } else if (!now->Searched()) {
      lost << text + QStringLiteral(": ") + now->notSearched;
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
