// The network as a map: each address of a network the plan is for, with what holds it (the
// computer, a gateway, a listed device, another host, a planned device) or free. A /24 is one
// page of 16 × 16 cells; a larger network is shown one /24 at a time.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

#include "commissioning/AddressHolders.h"
#include "commissioning/AddressPlan.h"
#include "devices/Device.h"
#include "protocol/Ipv4.h"
#include "protocol/MacAddress.h"
#include "site/Site.h"
#include "site/SiteCsv.h"

namespace dorix {

// What a cell holds, each with its own colour and letter on the map. When several things hold one
// address the cell shows the one that matters most: a clash before all else.
enum class CellKind {
  Outside,    // not an address of the network (a network smaller than the /24 shown)
  Network,    // the network's own address
  Broadcast,  // the network's broadcast address
  Reserved,   // no device may have it: its last part is 0 in a larger network, reserved link-local
  Computer,   // this computer's address
  Gateway,    // the gateway of an adapter, or the gateway the plan gives
  Clash,      // a device shares it with another holder, or a plan would put it on one that is taken
  AsPlanned,  // a listed device where its plan has it
  Differs,    // a listed device that differs from the site's plan
  Device,     // a listed device the plan says nothing of here (or moves elsewhere)
  Host,       // another host that answered (the neighbour table)
  Planned,    // an address planned for a device that is not there yet
  Free,       // nobody has it: a plan may start here
};
inline constexpr int kCellKinds = static_cast<int>(CellKind::Free) + 1;

// "Free", "This computer", "Clash": the kind as the legend names it.
QString CellKindName(CellKind kind);

// A device as the map shows it: a listed one, one of the site, one of the plan.
struct MapDevice {
  MacAddress mac;
  QString model;  // "DORIX-100"; empty when unknown
  QString label;  // the site's label; empty when none
  // Where it answered from in the last search; nothing when it was not found.
  std::optional<Ipv4Address> address;
  // Where the plan puts it, and the gateway the plan gives it; nothing when the plan says nothing.
  std::optional<Ipv4Address> planned;
  std::optional<Ipv4Address> plannedGateway;
  // How it stands against the site (the Site view); nothing elsewhere.
  std::optional<SiteState> state;
};

// What a map is made of. The plan dialog and the Site view each fill it (PlanMapInput,
// SiteMapInput), the as-built report too.
struct NetworkMapInput {
  // The network the plan is for: the network of the interface that heard the first device.
  Ipv4Network network;
  // Who holds an address now, as AddressHolders gives them. Its listed devices are taken from
  // `devices` where a device of the same MAC is there.
  std::vector<AddressHolder> holders;
  std::vector<MapDevice> devices;
};

// The network a plan is for: that of its first address and mask as typed (the first device's own
// mask where none is), else that of the interface that heard the first device. Nothing when
// neither is known.
std::optional<Ipv4Network> PlanNetwork(const DeviceList& selected, const PlanFields& fields);

// The listed devices with the addresses and gateways the plan gives the planned ones.
NetworkMapInput PlanMapInput(const Ipv4Network& network, const std::vector<AddressHolder>& holders,
                             const DeviceList& listed, const AddressPlan& plan);
// The Site view's rows: each with its label, its planned address and gateway and its state; a
// missing device only where it is planned.
NetworkMapInput SiteMapInput(const Ipv4Network& network, const std::vector<AddressHolder>& holders,
                             const std::vector<SiteRow>& rows);

// The networks the site's devices are on, each once, in the rows' order: the network of the
// interface that heard a found device where it holds the device's address, else the device's own
// (its address and mask); then the network of each planned address no earlier one holds.
std::vector<Ipv4Network> NetworksOfSite(const std::vector<SiteRow>& rows);

struct MapCell {
  Ipv4Address address;
  CellKind kind = CellKind::Free;
  // The address and what holds it, as the tooltip, the status line and a screen reader say it:
  // "10.77.1.20: clash: device 00 0E 0C 01 00 02 (DORIX-100), planned for 00 0E 0C 01 00 05".
  QString text;
};

inline constexpr int kMapSide = 16;  // a /24 as 16 rows of 16 addresses
inline constexpr int kMapCells = kMapSide * kMapSide;

// One /24 of the map: cell i is the block's address i (row i / 16, column i % 16).
struct MapPage {
  Ipv4Network block;
  std::array<MapCell, kMapCells> cells;

  const MapCell& At(int row, int column) const { return cells[static_cast<std::size_t>(row * kMapSide + column)]; }
};

class NetworkMap {
 public:
  // An empty map: of the single address 0.0.0.0.
  NetworkMap() : NetworkMap(NetworkMapInput{{Ipv4Address(), Ipv4Address::LimitedBroadcast()}, {}, {}}) {}
  explicit NetworkMap(NetworkMapInput input);

  const Ipv4Network& Network() const { return input_.network; }

  // The /24s the network spans, lowest first: one for a /24 or a smaller network.
  int BlockCount() const { return blockCount_; }
  Ipv4Network Block(int index) const;
  // The index of the /24 that holds the address; nothing when the network does not.
  std::optional<int> BlockOf(Ipv4Address address) const;
  // The /24 to show first: the one with this computer's address, else the first with a device
  // or a planned address, else the first.
  int HomeBlock() const;
  // The /24s where a device is or is planned, lowest first.
  std::vector<int> BlocksWithDevices() const;

  MapPage Page(int block) const;
  MapCell Cell(Ipv4Address address) const;

 private:
  // Everything that holds one address: indexes into the input's holders and devices.
  struct Holding {
    std::vector<std::size_t> computers, gateways, hosts;
    std::vector<std::size_t> here, plannedHere, gatewayFor;
  };

  NetworkMapInput input_;
  std::uint32_t firstBlock_ = 0;  // the first /24's address, as a number
  int blockCount_ = 1;
  std::unordered_map<std::uint32_t, Holding> held_;
};

}  // namespace dorix
