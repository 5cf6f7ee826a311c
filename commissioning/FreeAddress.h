// A free address for a listed device, in the network of the interface that heard it.
#pragma once

#include <QString>
#include <optional>

#include "interfaces/LocalAddresses.h"
#include "table/StringGrid.h"
#include "window/FormState.h"

namespace dorix {

// The lowest free address of the network that heard the current device: neither that
// network's own or broadcast address, nor this computer's, nor any listed device's.
struct FreeAddressOffer {
  LocalAddress heardOn;
  QString network;                // "10.77.1.0/24"
  std::optional<QString> address;  // nothing when the network is full
};
std::optional<FreeAddressOffer> OfferFreeAddress(const StringGrid& grid, const FormState& state);

}  // namespace dorix
