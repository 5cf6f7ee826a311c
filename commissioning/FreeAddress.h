// A free address for a listed device, in the network of the interface that heard it.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "commissioning/AddressHolders.h"
#include "devices/Device.h"
#include "interfaces/LocalAddresses.h"

namespace dorix {

// The lowest free address of the network that heard the device: neither that network's own or
// broadcast address, nor any holder's (this computer, a gateway, a listed device, a host in the
// neighbour table).
struct FreeAddressOffer {
  LocalAddress heardOn;
  QString network;                     // "10.77.1.0/24"
  std::optional<Ipv4Address> address;  // nothing when the network is full
};
// Nothing when no interface is known to have heard it.
std::optional<FreeAddressOffer> OfferFreeAddressFor(const Device& device, const std::vector<AddressHolder>& holders);

}  // namespace dorix
