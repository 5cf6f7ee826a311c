#include "commissioning/FreeAddress.h"

#include "commissioning/AddressHolders.h"
#include "commissioning/NetworkRules.h"
#include "table/DeviceTable.h"

namespace dorix {

std::optional<FreeAddressOffer> OfferFreeAddress(const StringGrid& grid, const FormState& state,
                                                 const std::vector<Neighbour>& neighbours) {
  if (!IsDeviceRow(grid)) return std::nullopt;
  return OfferFreeAddressFor(grid.CellText(col::kMac, grid.Row()), state, AddressHolders(state, grid, neighbours));
}

std::optional<FreeAddressOffer> OfferFreeAddressFor(const QString& mac, const FormState& state,
                                                    const std::vector<AddressHolder>& holders) {
  const auto on = state.heardOn.find(mac);
  if (on == state.heardOn.end()) return std::nullopt;
  std::vector<Ipv4Address> taken;
  for (const AddressHolder& h : holders) taken.push_back(h.address);
  const Ipv4Network network = on->second.Network();
  FreeAddressOffer offer{on->second, NetworkText(network), std::nullopt};
  if (const auto free = FreeAddress(network, taken)) offer.address = AddressText(*free);
  return offer;
}

}  // namespace dorix
