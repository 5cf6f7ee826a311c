// The computer's adapters as a search or a change uses them: taken at start-up and again before
// every search and change, so that an adapter plugged in is searched and one gone is skipped
// without a restart.
#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "interfaces/LocalAddresses.h"
#include "platform/AdapterQuery.h"
#include "protocol/Ipv4.h"

namespace dorix {

struct Inventory {
  // The computer's IPv4 addresses that get a pass, in the inventory's order.
  std::vector<Ipv4Address> localIPs;
  // The adapters behind them, and the report made of them.
  std::vector<NetworkAdapter> adapters;
  InterfaceReport report;
  bool taken = false;
};

// What taking the inventory again found.
struct InventoryTaken {
  // One per line: the addresses searched last time that are no longer searched, and why.
  QStringList lost;
  // The report's lines when it was written anew (it changed, or could not be read at the first
  // time: then the one line says why); nothing when it stayed as it was.
  std::optional<QStringList> report;
};

// Takes the adapter inventory again. When it changed since the last time, the report is written
// anew and the addresses to search follow it. When the inventory cannot be read, the last one
// stays (the first time: none, and the report says why).
InventoryTaken TakeInventory(AdapterQuery& adapters, Inventory& inventory);

}  // namespace dorix
