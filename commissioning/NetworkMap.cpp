/*
 * Turns what is known of a network's addresses into cells a view can draw, each with one kind and
 * one line of text. PlanNetwork or NetworksOfSite picks the network, PlanMapInput or SiteMapInput
 * gathers holders and devices into a NetworkMapInput, and the NetworkMap constructor indexes that
 * input by address. From then on Cell answers for one address out of the index, and Page asks it
 * 256 times for a /24. The index stores positions in the input's vectors, so those must not be
 * reordered or shrunk after construction.
 */
#include "commissioning/NetworkMap.h"

#include <algorithm>
#include <set>

#include "devices/NetworkRules.h"
#include "platform/Convert.h"
#include "platform/DeviceText.h"

namespace dorix {
namespace {

// A text of a device or a file on one line: control characters (a line break in a label) become
// U+FFFD, as the table's exports have them.
QString OneLine(QString text) {
  // The text came by value, so writing through ch changes this copy alone. Each control character
  // gives one replacement, so the length stays the same.
  for (QChar& ch : text) {
    if (ch.category() == QChar::Other_Control) ch = QChar::ReplacementCharacter;
  }
  return text;
}

QString MacText(MacAddress mac) { return QString::fromLatin1(mac.Text()); }

// "device Gate 1 (00 0E 0C 01 00 02, DORIX-100)", "device 00 0E 0C 01 00 02 (DORIX-100)".
QString DeviceName(const MapDevice& d) {
  // The MAC goes into the brackets only when a label has taken its place as the name, so it
  // appears once; with neither label nor model there are no brackets.
  QStringList more;
  if (!d.label.isEmpty()) more << MacText(d.mac);
  if (!d.model.isEmpty()) more << OneLine(d.model);
  const QString name = d.label.isEmpty() ? MacText(d.mac) : OneLine(d.label);
  return QStringLiteral("device ") + name +
         (more.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(more.join(QStringLiteral(", "))));
}

// "Gate 2 (00 0E 0C 01 00 05)", "00 0E 0C 01 00 05".
QString Who(const MapDevice& d) {
  // The two-argument form of arg fills both places in one pass, so a "%2" inside a label stays
  // text and is not replaced by the MAC.
  return d.label.isEmpty() ? MacText(d.mac) : QStringLiteral("%1 (%2)").arg(OneLine(d.label), MacText(d.mac));
}

// Why no device may have an address of the network, beyond its own and broadcast address;
// nothing when one may. The same addresses the plan passes over.
std::optional<QString> ReservedReason(Ipv4Address a) {
  if (IsReservedLinkLocal(a)) return QStringLiteral("reserved for link-local use");
  if (NoDeviceAddressProblem(a)) return QStringLiteral("no device can have it");
  if (a.Octet(0) == 0) return QStringLiteral("Alter refuses an address whose first part is 0");
  if (a.Octet(3) == 0) return QStringLiteral("Alter refuses an address whose last part is 0");
  return std::nullopt;
}

// Where a listed device is, as the kind of its cell when nothing else holds the address.
CellKind StandingOf(const MapDevice& d) {
  // The site's verdict, where there is one, settles the kind without a look at the planned
  // address. PlanMapInput sets no state, so its devices are judged by the comparison below.
  if (d.state) {
    switch (d.state->kind) {
      case SiteState::Kind::AsPlanned: return CellKind::AsPlanned;
      case SiteState::Kind::Differs: return CellKind::Differs;
      case SiteState::Kind::Missing:
      case SiteState::Kind::NotInSite: return CellKind::Device;
    }
  }
  // Two empty optionals compare equal, so planned is tested by itself first; a device with neither
  // address would otherwise count as planned.
  return d.planned && d.planned == d.address ? CellKind::AsPlanned : CellKind::Device;
}

// What a listed device's cell says of it: its name, then how it stands against the plan.
QString DeviceFact(const MapDevice& d) {
  QString fact = DeviceName(d);
  if (d.state) {
    switch (d.state->kind) {
      case SiteState::Kind::AsPlanned: fact += QStringLiteral(", as planned"); break;
      case SiteState::Kind::Differs:
        fact += QStringLiteral(", differs: ") + OneLine(d.state->differences.join(QStringLiteral(", ")));
        break;
      case SiteState::Kind::NotInSite: fact += QStringLiteral(", not in the site"); break;
      // Nothing is added here: Cell says "missing" itself, on the planned address of a device that
      // has no current one.
      case SiteState::Kind::Missing: break;
    }
  } else if (d.planned && d.planned == d.address) {
    fact += QStringLiteral(", planned to keep this address");
  } else if (d.planned) {
    fact += QStringLiteral(", planned to move to ") + AddressText(*d.planned);
  }
  return fact;
}

}  // namespace

QString CellKindName(CellKind kind) {
  switch (kind) {
    case CellKind::Outside: return QStringLiteral("Outside the network");
    case CellKind::Network: return QStringLiteral("The network's own address");
    case CellKind::Broadcast: return QStringLiteral("Broadcast address");
    case CellKind::Reserved: return QStringLiteral("Not for a device");
    case CellKind::Computer: return QStringLiteral("This computer");
    case CellKind::Gateway: return QStringLiteral("Gateway");
    case CellKind::Clash: return QStringLiteral("Clash");
    case CellKind::AsPlanned: return QStringLiteral("Device as planned");
    case CellKind::Differs: return QStringLiteral("Device differs from the plan");
    case CellKind::Device: return QStringLiteral("Listed device");
    case CellKind::Host: return QStringLiteral("Another host");
    case CellKind::Planned: return QStringLiteral("Planned address");
    case CellKind::Free: return QStringLiteral("Free");
  }
  // Reached only by a value outside the enumeration. A kind added later needs its own case above,
  // or its name comes out empty.
  return {};
}

std::optional<Ipv4Network> PlanNetwork(const DeviceList& selected, const PlanFields& fields) {
  if (selected.empty()) return std::nullopt;
  const Device& first = selected.front();
  const auto address = ReadTypedAddress(fields.firstAddress);
  const auto typedMask = ReadTypedAddress(fields.mask);
  // The plan walks the first address's network by the typed mask, else by the first device's own.
  const Ipv4Address mask = typedMask ? *typedMask : first.record.mask;
  // A mask with a hole, or wider than a /8, draws no map of its own.
  const std::optional<int> prefix = mask.PrefixLength();
  if (address && prefix && *prefix >= 8) return Ipv4Network(*address, mask);
  if (first.heardOn) return first.heardOn->Network();
  return std::nullopt;
}

NetworkMapInput PlanMapInput(const Ipv4Network& network, const std::vector<AddressHolder>& holders,
                             const DeviceList& listed, const AddressPlan& plan) {
  NetworkMapInput input{network, holders, {}};
  std::unordered_map<MacAddress, std::size_t> byMac;
  // Keeps one MapDevice per MAC. The position is registered before the push, so it is that of the
  // element about to be added, and a repeated MAC gets the first entry back. The reference
  // returned points into the vector and holds only until the next call, which may reallocate.
  const auto add = [&](const Device& d) -> MapDevice& {
    const auto [it, added] = byMac.emplace(d.Mac(), input.devices.size());
    if (added) input.devices.push_back(MapDevice{d.Mac(), DeviceText(d.record.modelName), {}, d.Address(), {}, {}, {}});
    return input.devices[it->second];
  };
  // Listed devices go in first, so the plan's rows below add to their entries; a planned device
  // that is not listed gets an entry of its own.
  for (const Device& d : listed) add(d);
  for (const PlanRow& r : plan.rows) {
    if (!r.settings) continue;
    MapDevice& d = add(r.device);
    d.planned = r.settings->address;
    if (!r.settings->gateway.IsUnspecified()) d.plannedGateway = r.settings->gateway;
  }
  return input;
}

NetworkMapInput SiteMapInput(const Ipv4Network& network, const std::vector<AddressHolder>& holders,
                             const std::vector<SiteRow>& rows) {
  NetworkMapInput input{network, holders, {}};
  for (const SiteRow& row : rows) {
    MapDevice d;
    d.mac = row.Mac();
    // A device that was not found may still get its model from when it was last seen, but not its
    // address from then: address stays empty, and the constructor can place it only where it is
    // planned.
    if (row.found) {
      d.model = DeviceText(row.found->record.modelName);
      d.address = row.found->Address();
    } else if (row.planned && row.planned->lastSeen) {
      d.model = DeviceText(row.planned->lastSeen->record.modelName);
    }
    if (row.planned) {
      d.label = row.planned->label;
      d.planned = row.planned->planned.address;
      if (row.planned->planned.gateway && !row.planned->planned.gateway->IsUnspecified()) {
        d.plannedGateway = row.planned->planned.gateway;
      }
    }
    d.state = row.state;
    input.devices.push_back(std::move(d));
  }
  return input;
}

std::vector<Ipv4Network> NetworksOfSite(const std::vector<SiteRow>& rows) {
  std::vector<Ipv4Network> networks;
  const auto held = [&](Ipv4Address a) {
    return std::any_of(networks.begin(), networks.end(), [&](const Ipv4Network& n) { return n.Contains(a); });
  };
  // A mask with a hole, or wider than a /8 (no device's network is), is no network to draw:
  // the address's /24 stands for it.
  const auto add = [&](Ipv4Address a, Ipv4Address mask) {
    if (held(a)) return;
    const std::optional<int> prefix = mask.PrefixLength();
    const Ipv4Network n = prefix && *prefix >= 8 ? Ipv4Network(a, mask) : Ipv4Network::Slash24(a);
    networks.push_back({n.Base(), n.Mask()});
  };
  // The interfaces' networks first: they are where the computer, the gateways and the hosts
  // it has seen are.
  for (const SiteRow& row : rows) {
    if (!row.found || !row.found->heardOn) continue;
    const Ipv4Network n = row.found->heardOn->Network();
    // A device heard on an interface whose network does not contain its address is left to the
    // next pass, which uses the device's own mask.
    if (n.Contains(row.found->Address())) add(row.found->Address(), n.Mask());
  }
  for (const SiteRow& row : rows) {
    if (row.found) add(row.found->Address(), row.found->record.mask);
  }
  for (const SiteRow& row : rows) {
    if (!row.planned || !row.planned->planned.address) continue;
    const DeviceRecord* known = row.found               ? &row.found->record
                                : row.planned->lastSeen ? &row.planned->lastSeen->record
                                                        : nullptr;
    const Ipv4Address mask = row.planned->planned.mask ? *row.planned->planned.mask
                             : known                   ? known->mask
                                                       : Ipv4Address(0xFFFFFF00u);
    add(*row.planned->planned.address, mask);
  }
  return networks;
}

NetworkMap::NetworkMap(NetworkMapInput input) : input_(std::move(input)) {
  const Ipv4Network& network = input_.network;
  firstBlock_ = Ipv4Network::Slash24(network.Base()).Base().Number();
  const std::uint32_t lastBlock = Ipv4Network::Slash24(network.Broadcast()).Base().Number();
  blockCount_ = static_cast<int>((lastBlock - firstBlock_) / kMapCells + 1);

  // A listed device that only the holders name is still a device on its cell.
  std::set<MacAddress> described;
  // The device list has to be complete before the loops below store positions in it. A MAC already
  // described fails the insert, so the device's own entry wins over the holder's address, and a
  // device that holds two addresses is added once, at the first.
  for (const MapDevice& d : input_.devices) described.insert(d.mac);
  for (const AddressHolder& h : input_.holders) {
    if (h.kind == AddressHolder::Kind::Device && h.mac && described.insert(*h.mac).second) {
      input_.devices.push_back(MapDevice{*h.mac, {}, {}, h.address, {}, {}, {}});
    }
  }

  const auto in = [&](std::optional<Ipv4Address> a) { return a && network.Contains(*a); };
  for (std::size_t i = 0; i < input_.holders.size(); ++i) {
    const AddressHolder& h = input_.holders[i];
    if (!network.Contains(h.address)) continue;
    Holding& held = held_[h.address.Number()];
    switch (h.kind) {
      case AddressHolder::Kind::Computer: held.computers.push_back(i); break;
      case AddressHolder::Kind::Gateway: held.gateways.push_back(i); break;
      case AddressHolder::Kind::Host: held.hosts.push_back(i); break;
      case AddressHolder::Kind::Device: break;  // as one of the devices
    }
  }
  for (std::size_t i = 0; i < input_.devices.size(); ++i) {
    const MapDevice& d = input_.devices[i];
    if (in(d.address)) held_[d.address->Number()].here.push_back(i);
    // A device that keeps its address is filed under here alone; its DeviceFact already tells of
    // the plan, and a second entry would name it twice in the cell's text.
    if (in(d.planned) && d.planned != d.address) held_[d.planned->Number()].plannedHere.push_back(i);
    if (in(d.plannedGateway)) held_[d.plannedGateway->Number()].gatewayFor.push_back(i);
  }
}

Ipv4Network NetworkMap::Block(int index) const {
  // Expects 0 to BlockCount() - 1 and does not check it; a block past the network's end makes a
  // page of Outside cells.
  return Ipv4Network::Slash24(Ipv4Address(firstBlock_ + static_cast<std::uint32_t>(index) * kMapCells));
}

std::optional<int> NetworkMap::BlockOf(Ipv4Address address) const {
  if (!input_.network.Contains(address)) return std::nullopt;
  return static_cast<int>((Ipv4Network::Slash24(address).Base().Number() - firstBlock_) / kMapCells);
}

int NetworkMap::HomeBlock() const {
  for (const AddressHolder& h : input_.holders) {
    if (h.kind == AddressHolder::Kind::Computer) {
      if (const auto block = BlockOf(h.address)) return *block;
    }
  }
  const std::vector<int> busy = BlocksWithDevices();
  return busy.empty() ? 0 : busy.front();
}

std::vector<int> NetworkMap::BlocksWithDevices() const {
  std::set<int> blocks;
  for (const MapDevice& d : input_.devices) {
    // Both addresses count, so a device that moves from one /24 to another marks two blocks. The
    // set drops repeats and gives the ascending order HomeBlock relies on.
    for (const std::optional<Ipv4Address>& a : {d.address, d.planned}) {
      if (!a) continue;
      if (const auto block = BlockOf(*a)) blocks.insert(*block);
    }
  }
  return {blocks.begin(), blocks.end()};
}

MapPage NetworkMap::Page(int block) const {
  MapPage page;
  page.block = Block(block);
  const std::uint32_t base = page.block.Base().Number();
  for (std::uint32_t i = 0; i < kMapCells; ++i) page.cells[i] = Cell(Ipv4Address(base + i));
  return page;
}

MapCell NetworkMap::Cell(Ipv4Address a) const {
  const Ipv4Network& network = input_.network;
  const QString address = AddressText(a);
  if (!network.Contains(a)) {
    return {a, CellKind::Outside, QStringLiteral("%1: outside %2").arg(address, NetworkText(network))};
  }
  std::optional<CellKind> special;
  QStringList facts;
  // The network's own ends are tested before the general rule, so the .0 of a /24 reads as the
  // network's address and not merely as reserved.
  if (network.HasNetworkAndBroadcast() && a == network.Base()) {
    special = CellKind::Network;
    facts << QStringLiteral("the network's own address");
  } else if (network.HasNetworkAndBroadcast() && a == network.Broadcast()) {
    special = CellKind::Broadcast;
    facts << QStringLiteral("the network's broadcast address");
  } else if (const auto reason = ReservedReason(a)) {
    special = CellKind::Reserved;
    facts << QStringLiteral("not for a device: ") + *reason;
  }

  static const Holding kNobody;
  // Looked up with find, since operator[] would add an entry for every free address asked about
  // and cannot be called in a const method.
  const auto found = held_.find(a.Number());
  const Holding& held = found == held_.end() ? kNobody : found->second;

  // The devices on it, there now or planned there, each once.
  std::set<MacAddress> devices;
  for (const std::size_t i : held.here) devices.insert(input_.devices[i].mac);
  for (const std::size_t i : held.plannedHere) devices.insert(input_.devices[i].mac);
  std::vector<const AddressHolder*> otherHosts;  // a host that is none of those devices
  for (const std::size_t i : held.hosts) {
    const AddressHolder& h = input_.holders[i];
    // A host with the MAC of a device on this cell is that device itself, as the computer saw it;
    // counted apart, it would make the device clash with itself. A host without a MAC cannot be
    // matched and counts as another.
    if (!h.mac || !devices.contains(*h.mac)) otherHosts.push_back(&h);
  }

  for (const std::size_t i : held.computers) facts << input_.holders[i].who;
  for (const std::size_t i : held.gateways) facts << input_.holders[i].who;
  if (!held.gatewayFor.empty() && held.gateways.empty()) {
    facts << (held.gatewayFor.size() == 1
                  ? QStringLiteral("the gateway planned for ") + Who(input_.devices[held.gatewayFor.front()])
                  : QStringLiteral("the gateway planned for %1 devices").arg(held.gatewayFor.size()));
  }
  for (const std::size_t i : held.here) facts << DeviceFact(input_.devices[i]);
  for (const std::size_t i : held.plannedHere) {
    const MapDevice& d = input_.devices[i];
    QString fact = QStringLiteral("planned for ") + Who(d);
    if (d.address) {
      fact += QStringLiteral(", now at ") + AddressText(*d.address);
    } else if (d.state && d.state->kind == SiteState::Kind::Missing) {
      fact += QStringLiteral(", missing");
    }
    facts << fact;
  }
  for (const AddressHolder* h : otherHosts) {
    facts << (h->mac ? QStringLiteral("a host the computer has seen (%1)").arg(QString::fromLatin1(h->mac->ColonText()))
                     : QStringLiteral("a host the computer has seen"));
  }

  const bool taken = !held.computers.empty() || !held.gateways.empty() || !held.gatewayFor.empty();
  CellKind kind = CellKind::Free;
  if (!devices.empty() && (devices.size() > 1 || special || taken || !otherHosts.empty())) {
    kind = CellKind::Clash;
  } else if (special) {
    kind = *special;
  } else if (!held.computers.empty()) {
    kind = CellKind::Computer;
  } else if (taken) {
    kind = CellKind::Gateway;
  } else if (!held.here.empty()) {
    // Past the clash test there is only one MAC on the cell, so the first entry speaks for it.
    kind = StandingOf(input_.devices[held.here.front()]);
  } else if (!held.plannedHere.empty()) {
    kind = CellKind::Planned;
  } else if (!otherHosts.empty()) {
    kind = CellKind::Host;
  }
  if (facts.isEmpty()) facts << QStringLiteral("free");
  const QString prefix = kind == CellKind::Clash ? QStringLiteral("clash: ") : QString();
  // All three places are filled in one call, so a percent sign with a digit in a label is not
  // taken for a place to fill.
  return {a, kind, QStringLiteral("%1: %2%3").arg(address, prefix, facts.join(QStringLiteral(", ")))};
}

}  // namespace dorix
