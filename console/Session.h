// The engine of the window without the window, as every command of `dorix` uses it: the endpoint
// open for the whole run, the reply store it fills and the inventory; what it says goes to the
// console.
#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

#include "change/PlanRun.h"
#include "commissioning/AddressHolders.h"
#include "console/Commands.h"
#include "interfaces/Inventory.h"
#include "search/Engine.h"
#include "search/ReplyStore.h"
#include "search/Search.h"

namespace dorix::console {

void Write(QIODevice& to, const QString& text);
// What could not be used, on standard error, as the window's boxes say it.
void Say(ConsoleIo& io, const QStringList& troubles);

class Session {
 public:
  Session(ConsoleServices& services, ConsoleIo& io);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  dorix::Engine Engine();
  const Inventory& Computer() const { return inventory_; }

  // A search as Refresh runs it: a sweep shows its progress on a terminal, and Ctrl+C ends it
  // after its host. What could not be searched is said on standard error. A search that could
  // not be made at all (no address to search from) throws dorix::Exception saying so.
  const DeviceList& Search(const SearchQuery& query);
  const DeviceList& Devices() const { return devices_; }
  // Who holds which address now: the computer, its gateways, the devices found, the neighbours.
  std::vector<AddressHolder> Holders();
  // The plan run, its progress on a terminal, Ctrl+C as the window's Stop; each change recorded
  // in the journal as sent `by` this.
  PlanResult Apply(const AddressPlan& plan, SentBy by, std::vector<QString> undoes = {});

 private:
  ConsoleServices& services_;
  ConsoleIo& io_;
  Inventory inventory_;
  ReplyStore store_;
  DeviceList devices_;
};

}  // namespace dorix::console
