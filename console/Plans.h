// What `set` and `apply` share: a plan matched with the devices found, what is asked before
// anything is sent, and when a plan's run holds.
#pragma once

#include <QString>
#include <vector>

#include "change/PlanRun.h"
#include "commissioning/AddressPlan.h"
#include "console/Commands.h"
#include "site/SiteCsv.h"

namespace dorix::console {

// The found devices of a plan by MAC, in the plan's order; the MACs nobody answered for.
struct Matched {
  std::vector<std::pair<Device, PlannedSettings>> devices;
  std::vector<QString> labels;
  std::vector<const ImportedDevice*> notFound;
};
Matched Match(const std::vector<ImportedDevice>& plan, const DeviceList& found);
// "00 0E 0C 09 09 09 (Not here): No answer to the search: not sent.", a line each.
QString NotFoundText(const std::vector<const ImportedDevice*>& notFound);
// Before anything is sent: what to ask about, which a script answers with --yes. True, having
// said so, when nothing may be sent.
bool Doubted(const AddressPlan& plan, bool yes, ConsoleIo& io);
// Every row holds: confirmed, or already as planned.
bool AllConfirmed(const PlanResult& result, std::size_t rows);
// Every row is sent its plan or already holds it.
bool EveryRowPlanned(const AddressPlan& plan);

}  // namespace dorix::console
