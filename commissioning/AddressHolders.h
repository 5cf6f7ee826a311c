// Who already has an address: what the free-address offer skips, and what the question before
// a change names.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "devices/Device.h"
#include "interfaces/LocalAddresses.h"
#include "platform/AdapterQuery.h"
#include "protocol/Ipv4.h"
#include "protocol/MacAddress.h"

namespace dorix {

struct AddressHolder {
  // Who it is, for what shows them apart (the network map): the computer, an adapter's gateway,
  // a listed device, or another host (the neighbour table's).
  enum class Kind { Computer, Gateway, Device, Host };

  Ipv4Address address;
  // Said after "<address> is already ": "this computer's address (eth0)", "the gateway of
  // eth0", "the address of the device in row 2 (MAC ...)", "in use by a host the computer has
  // seen at 10.77.1.9 (00:11:22:33:44:55)".
  QString who;
  // The holder's MAC where it is known.
  std::optional<MacAddress> mac;
  Kind kind = Kind::Host;
};

// Every address that is taken: the computer's own, the gateway of every adapter, every listed
// device's, every other address answers as a listed device came from, and every host of the
// neighbour table; in that order.
std::vector<AddressHolder> AddressHolders(const InterfaceReport& report, const DeviceList& devices,
                                          const std::vector<Neighbour>& neighbours);

// "<address> is already <who>." for the first holder of the address other than the device with
// `mac` itself (its row, or its entry in the neighbour table). Empty when nobody else has it.
QString HolderSentence(const std::vector<AddressHolder>& holders, MacAddress mac, Ipv4Address address);

}  // namespace dorix
