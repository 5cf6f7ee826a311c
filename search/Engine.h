// What every search and change works with: the endpoint and the store its receiving thread
// fills, the waits, the adapter query and the inventory taken of it. The window, the command
// line and a watch each hand in their own; the engine takes and gives values only.
#pragma once

#include <QStringList>
#include <functional>

#include "interfaces/Inventory.h"
#include "journal/ChangeRecorder.h"
#include "platform/AdapterQuery.h"
#include "platform/AddressProbe.h"
#include "platform/UdpEndpoint.h"
#include "platform/Waits.h"
#include "search/ReplyStore.h"

namespace dorix {

struct Engine {
  UdpEndpoint& endpoint;
  ReplyStore& store;
  Waits& waits;
  AdapterQuery& adapters;
  // Asks the computer's links who answers for an address, before one is given to a device.
  AddressProbe& probe;
  Inventory& inventory;
  // Told whenever the inventory's report is written anew: the window's memo shows it.
  std::function<void(const QStringList& lines)> reportWritten;
  // Where every change is recorded before it is sent (change/). An engine without one sends no
  // change: it searches only.
  ChangeRecorder* journal = nullptr;

  // Takes the inventory again (before every search and change); gives the addresses searched
  // last time that are no longer searched, and why.
  QStringList TakeInventory() const {
    InventoryTaken taken = dorix::TakeInventory(adapters, inventory);
    if (taken.report && reportWritten) reportWritten(*taken.report);
    return taken.lost;
  }
};

}  // namespace dorix
