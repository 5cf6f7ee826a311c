// State of the main window that outlives one handler.
#pragma once

#include <QString>
#include <map>
#include <vector>

#include "interfaces/LocalAddresses.h"
#include "platform/AdapterQuery.h"

namespace dorix {

struct FormState {
  // The computer's IPv4 addresses that get a pass, in the inventory's order. Taken at start-up
  // and again at the start of every search and address change.
  std::vector<QString> localIPs;
  // The inventory behind them, and the report made of it.
  std::vector<NetworkAdapter> adapters;
  InterfaceReport report;
  bool inventoryTaken = false;

  // By MAC text, the computer's address that heard each listed device.
  std::map<QString, LocalAddress> heardOn;

  // MAC text of the selected device row; empty when none is selected.
  QString selectedMac;
  // A subnet sweep goes on while this is set; STOP clears it.
  bool scanning = false;
};

}  // namespace dorix
