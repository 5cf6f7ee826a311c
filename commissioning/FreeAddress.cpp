#include "commissioning/FreeAddress.h"

#include "commissioning/AddressHolders.h"
#include "commissioning/NetworkRules.h"
#include "table/DeviceTable.h"

namespace dorix {

std::optional<FreeAddressOffer> OfferFreeAddress(const StringGrid& grid, const FormState& state,
                                                 const std::vector<Neighbour>& neighbours) {
  if (!IsDeviceRow(grid)) return std::nullopt;
  const auto on = state.heardOn.find(grid.CellText(col::kMac, grid.Row()));
  if (on == state.heardOn.end()) return std::nullopt;
  std::vector<Ipv4Address> taken;
  for (const AddressHolder& h : AddressHolders(state, grid, neighbours)) taken.push_back(h.address);
  const Ipv4Network network = on->second.Network();
  FreeAddressOffer offer{on->second, NetworkText(network), std::nullopt};
  if (const auto free = FreeAddress(network, taken)) offer.address = AddressText(*free);
  return offer;
}

}  // namespace dorix
