// A free address for a listed device, in the network of the interface that heard it.
#pragma once

#include <QString>
#include <optional>

#include <vector>

#include "commissioning/AddressHolders.h"
#include "interfaces/LocalAddresses.h"
#include "platform/AdapterQuery.h"
#include "table/StringGrid.h"
#include "window/FormState.h"

namespace dorix {

// The lowest free address of the network that heard the current device: neither that
// network's own or broadcast address, nor any holder's (this computer, a gateway, a listed
// device, a host in the neighbour table).
struct FreeAddressOffer {
  LocalAddress heardOn;
  QString network;                // "10.77.1.0/24"
  std::optional<QString> address;  // nothing when the network is full
};
std::optional<FreeAddressOffer> OfferFreeAddress(const StringGrid& grid, const FormState& state,
                                                 const std::vector<Neighbour>& neighbours);
// The same for the device with this MAC (as the table writes it), the holders given; nothing
// when no interface is known to have heard it.
std::optional<FreeAddressOffer> OfferFreeAddressFor(const QString& mac, const FormState& state,
                                                    const std::vector<AddressHolder>& holders);

}  // namespace dorix
