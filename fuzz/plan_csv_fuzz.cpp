// Any bytes as a plan from a spreadsheet: every line taken or the problems listed (and then
// nothing taken), one line per MAC and per planned address, and the plan taken into a site reads
// back from that site's as-built list with the same devices in the same order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>

#include "site/SiteCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorix;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const PlanImport plan = ReadPlanCsv(bytes);
  if (!plan.problems.isEmpty() && !plan.devices.empty()) std::abort();
  for (const QString& problem : plan.problems) {
    if (problem.isEmpty()) std::abort();
  }
  std::unordered_set<MacAddress> macs;
  std::unordered_set<std::uint32_t> addresses;
  for (const ImportedDevice& d : plan.devices) {
    if (!macs.insert(d.mac).second) std::abort();
    if (d.planned.address && !addresses.insert(d.planned.address->Number()).second) std::abort();
  }
  if (plan.devices.empty()) return 0;
  Site site;
  TakePlan(site, plan.devices);
  if (site.devices.size() != plan.devices.size()) std::abort();
  const PlanImport again = ReadPlanCsv(AsBuiltCsv(site, {}));
  if (!again.problems.isEmpty() || again.devices.size() != plan.devices.size()) std::abort();
  for (std::size_t i = 0; i < plan.devices.size(); ++i) {
    if (again.devices[i].mac != plan.devices[i].mac) std::abort();
  }
  return 0;
}
