/*
 * Turns the holders into a plain list of taken addresses and asks FreeAddress for one outside it,
 * in the network that heard the device; holders' MACs play no part.
 */
#include "commissioning/FreeAddress.h"

#include "devices/NetworkRules.h"

namespace dorix {

std::optional<FreeAddressOffer> OfferFreeAddressFor(const Device& device, const std::vector<AddressHolder>& holders) {
  if (!device.heardOn) return std::nullopt;
  std::vector<Ipv4Address> taken;
  for (const AddressHolder& h : holders) taken.push_back(h.address);
  const Ipv4Network network = device.heardOn->Network();
  FreeAddressOffer offer{*device.heardOn, NetworkText(network), std::nullopt};
  offer.address = FreeAddress(network, taken);
  return offer;
}

}  // namespace dorix
