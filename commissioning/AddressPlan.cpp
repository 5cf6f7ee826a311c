#include "commissioning/AddressPlan.h"

#include <algorithm>
#include <map>

#include "commissioning/FreeAddress.h"
#include "devices/NetworkRules.h"
#include "platform/Convert.h"
#include "platform/DeviceText.h"

namespace dorix {
namespace {

// A field that may be left empty: nothing when it is, the value when it reads, else the reason.
template <class T>
struct Typed {
  std::optional<T> value;
  QString error;
};
template <class T>
Typed<T> TypedField(const QString& text, const char* field, Reading<T> (*read)(const QString&)) {
  if (text.isEmpty()) return {};
  Reading<T> r = read(text);
  if (!r) return {std::nullopt, QStringLiteral("\"%1\" %2.").arg(QLatin1String(field), r.error)};
  return {std::move(r.value), {}};
}
// The first address is where the walk starts, not an address given to a device: any address.
Reading<Ipv4Address> ReadStart(const QString& text) {
  const auto a = ReadTypedAddress(text);
  if (!a) return {std::nullopt, QStringLiteral("is not an address such as 10.77.1.20")};
  return {a, {}};
}

// Addresses passed over, each reason said once for a run of them: "10.77.1.21 (this computer's
// address (pc0))", "169.254.0.1 to 169.254.0.255 (reserved for link-local use)".
class Skipped {
 public:
  void Add(Ipv4Address a, const QString& why) {
    if (!runs_.empty() && runs_.back().why == why && runs_.back().last.Number() + 1 == a.Number()) {
      runs_.back().last = a;
    } else {
      runs_.push_back({a, a, why});
    }
  }
  QString Note() const {
    if (runs_.empty()) return {};
    QStringList parts;
    for (const Run& r : runs_) {
      parts << (r.first == r.last ? AddressText(r.first)
                                  : QStringLiteral("%1 to %2").arg(AddressText(r.first), AddressText(r.last))) +
                   QStringLiteral(" (%1)").arg(r.why);
    }
    return QStringLiteral("Skipped ") + parts.join(QStringLiteral(", ")) + u'.';
  }

 private:
  struct Run {
    Ipv4Address first, last;
    QString why;
  };
  std::vector<Run> runs_;
};

// Why an address cannot be anyone's in this plan, whoever the device; nothing when it can.
std::optional<QString> UnusableAddress(Ipv4Address a, const Ipv4Network& network) {
  if (network.HasNetworkAndBroadcast() && a == network.Base()) return QStringLiteral("the network's own address");
  if (IsReservedLinkLocal(a)) return QStringLiteral("reserved for link-local use");
  if (NoDeviceAddressProblem(a)) return QStringLiteral("no device can have it");
  if (a.Octet(0) == 0 || a.Octet(3) == 0) return QStringLiteral("Alter refuses an address whose last part is 0");
  return std::nullopt;
}

// What Alter would refuse or ask about, and what the table would mark, on these settings for
// this device: the first such thing, with its address; empty when there is none.
QString RowProblem(const AlterSettings& s, const Device& d) {
  QStringList problems;
  if (const auto refused = ChangeRefusal(s.address, s.mask, s.gateway)) problems << *refused;
  if (const auto impossible = NoDeviceAddressProblem(s.address)) problems << *impossible;
  problems += SettingsProblems(s.address, s.mask, s.gateway);
  if (d.heardOn) {
    if (const auto outside = OutsideProblem(s.address, d.heardOn->Network(), d.heardOn->InterfaceText())) {
      problems << *outside;
    }
  }
  if (problems.isEmpty()) return {};
  return QStringLiteral("%1 %2").arg(AddressText(s.address), problems.front());
}

QString NoDevicesMac(MacAddress mac) {
  return QStringLiteral("no device has the MAC %1, and a change named so could reach every device.")
      .arg(QString::fromLatin1(mac.Text()));
}

}  // namespace

std::size_t AddressPlan::PlannedCount() const {
  return static_cast<std::size_t>(
      std::count_if(rows.begin(), rows.end(), [](const PlanRow& r) { return r.Planned(); }));
}

QStringList AddressPlan::Doubts() const {
  QStringList doubts;
  for (const PlanRow& r : rows) {
    if (r.Planned() && !r.device.notes.macProblem.isEmpty()) {
      doubts << QStringLiteral("%1: %2").arg(QString::fromLatin1(r.device.Mac().Text()), r.device.notes.macProblem);
    }
  }
  return doubts;
}

AddressPlan MakePlan(const DeviceList& devices, const PlanFields& fields, const std::vector<AddressHolder>& holders,
                     const std::set<MacAddress>& leftOut) {
  AddressPlan plan;
  for (const Device& d : devices) plan.rows.push_back(PlanRow{d, std::nullopt, {}, {}, false, {}});
  if (devices.empty()) {
    plan.refusal = QStringLiteral("No device is selected.");
    return plan;
  }
  const auto first = TypedField(fields.firstAddress, "First address", ReadStart);
  const auto mask = TypedField(fields.mask, "Subnet mask", ReadMask);
  const auto gateway = TypedField(fields.gateway, "Gateway", ReadGateway);
  const auto softwareIp = TypedField(fields.softwareIp, "Software IP", ReadSoftwareIp);
  const auto softwarePort = TypedField(fields.softwarePort, "Software Port", ReadSoftwarePort);
  const auto firstTerminalId = TypedField(fields.firstTerminalId, "First terminal ID", ReadTerminalId);
  const auto restartWait = TypedField(fields.restartWait, "Restart wait (s)", ReadRestartWait);
  for (const QString& error : {first.error, mask.error, gateway.error, softwareIp.error, softwarePort.error,
                               firstTerminalId.error, restartWait.error}) {
    if (!error.isEmpty()) {
      plan.refusal = error;
      return plan;
    }
  }
  plan.restartWaitSeconds = restartWait.value.value_or(kDefaultRestartWaitSeconds);
  // 0.0.0.0 keeps each device's gateway, as it does in Alter.
  const bool gatewayTyped = gateway.value && !gateway.value->IsUnspecified();
  const Ipv4Address typedGateway = gatewayTyped ? *gateway.value : Ipv4Address();

  // Who holds each address now, with their MAC: a device may keep its own address, never take
  // another's, even one of the plan that is to move (its change may never take).
  std::multimap<std::uint32_t, const AddressHolder*> taken;
  for (const AddressHolder& h : holders) taken.emplace(h.address.Number(), &h);
  const auto holderOf = [&](Ipv4Address a, MacAddress self) -> std::optional<QString> {
    const auto [from, to] = taken.equal_range(a.Number());
    for (auto it = from; it != to; ++it) {
      if (it->second->mac != self) return it->second->who;
    }
    return std::nullopt;
  };
  std::map<std::uint32_t, MacAddress> plannedAt;  // the addresses given so far

  // A walk upwards through one network, as wide as the numbers go without wrapping: the first
  // address's, and one for each other network of this computer that heard a selected device.
  struct Walk {
    Ipv4Network network;
    Ipv4Address from;  // where it began
    std::uint64_t next = 0;
    std::uint64_t end = 0;
  };
  const auto walkFrom = [](Ipv4Network network, Ipv4Address start) {
    return Walk{network, start, start.Number(), network.Broadcast().Number()};
  };
  const Ipv4Address walkMask = mask.value.value_or(devices.front().record.mask);
  Walk typedWalk = walkFrom({first.value.value_or(Ipv4Address()), walkMask}, first.value.value_or(Ipv4Address()));
  // The first address is for the devices heard on the network that holds it (else on the first
  // device's network); a device heard on another network of this computer gets its address from
  // the free addresses of that network, with that interface's mask and gateway where those
  // fields are typed. Nothing else of the plan differs between networks.
  const auto networkKey = [](const Ipv4Network& n) {
    return (std::uint64_t{n.Base().Number()} << 32) | n.Mask().Number();
  };
  std::optional<std::uint64_t> typedNetwork;
  if (first.value) {
    for (const Device& d : devices) {
      if (d.heardOn && d.heardOn->Network().Contains(*first.value)) {
        typedNetwork = networkKey(d.heardOn->Network());
        break;
      }
    }
    if (!typedNetwork && devices.front().heardOn) typedNetwork = networkKey(devices.front().heardOn->Network());
  }
  std::map<std::uint64_t, Walk> ownWalks;
  std::vector<Ipv4Address> takenAddresses;
  for (const AddressHolder& h : holders) takenAddresses.push_back(h.address);
  int terminalId = firstTerminalId.value.value_or(0);

  for (PlanRow& row : plan.rows) {
    const Device& d = row.device;
    const MacAddress mac = d.Mac();
    if (leftOut.contains(mac)) {
      row.notPlanned = QStringLiteral("Left out");
      continue;
    }
    if (mac.IsBroadcast() || mac.IsZero()) {
      row.Refuse(NoDevicesMac(mac));
      continue;
    }
    const bool ownNetwork = typedNetwork && d.heardOn && networkKey(d.heardOn->Network()) != *typedNetwork;
    AlterSettings s;
    s.mac = mac;
    s.mask = mask.value.value_or(d.record.mask);
    s.gateway = gatewayTyped ? typedGateway : d.record.gateway;
    if (ownNetwork) {
      if (mask.value) s.mask = d.heardOn->mask;
      // Its interface's gateway; where that has none, its own when it serves this network, else none.
      if (gatewayTyped) {
        s.gateway = !d.heardOn->gateway.IsUnspecified()               ? d.heardOn->gateway
                    : d.heardOn->Network().Contains(d.record.gateway) ? d.record.gateway
                                                                      : Ipv4Address();
      }
    }
    s.softwareIp = softwareIp.value.value_or(d.record.softwareIp);
    s.softwarePort = softwarePort.value.value_or(d.record.softwarePort);
    s.terminalId = firstTerminalId.value ? static_cast<std::uint16_t>(terminalId) : d.record.terminalId;
    if (firstTerminalId.value && terminalId > 65535) {
      row.Refuse(QStringLiteral("the terminal IDs run past 65535."));
      continue;
    }

    // Its walk: the first address's, or from the lowest free address of its own network.
    Walk* walk = &typedWalk;
    if (ownNetwork) {
      const Ipv4Network network = d.heardOn->Network();
      auto known = ownWalks.find(networkKey(network));
      if (known == ownWalks.end()) {
        std::vector<Ipv4Address> held = takenAddresses;
        held.push_back(d.heardOn->ip);  // this computer's, even where the holders do not say
        const auto lowest = FreeAddress(network, held);
        if (!lowest) {
          row.Refuse(QStringLiteral("no address is left in %1, the network of %2.")
                         .arg(NetworkText(network), d.heardOn->InterfaceText()));
          continue;
        }
        known = ownWalks.emplace(networkKey(network), walkFrom(network, *lowest)).first;
      }
      walk = &known->second;
    }
    const Ipv4Network& network = walk->network;
    const std::uint64_t end = walk->end;

    // Its address: its own, or the next free one of the walk.
    Skipped skipped;
    std::optional<Ipv4Address> address = first.value ? std::nullopt : std::optional(d.Address());
    std::uint64_t at = walk->next;
    for (; first.value && at <= end; ++at) {
      const Ipv4Address candidate(static_cast<std::uint32_t>(at));
      if (network.HasNetworkAndBroadcast() && at == end) break;
      if (const auto why = UnusableAddress(candidate, network)) {
        skipped.Add(candidate, *why);
      } else if (const auto holder = holderOf(candidate, mac)) {
        skipped.Add(candidate, *holder);
      } else if (ownNetwork && candidate == d.heardOn->ip) {
        skipped.Add(candidate, QStringLiteral("this computer's address (%1)").arg(d.heardOn->adapter));
      } else if (plannedAt.contains(candidate.Number())) {
        skipped.Add(candidate,
                    QStringLiteral("planned for %1").arg(QString::fromLatin1(plannedAt.at(candidate.Number()).Text())));
      } else if (candidate == s.gateway) {
        skipped.Add(candidate, gatewayTyped && !ownNetwork ? QStringLiteral("the gateway of the plan")
                                                           : QStringLiteral("its gateway"));
      } else {
        address = candidate;
        break;
      }
    }
    if (!address) {
      row.Refuse(QStringLiteral("no address is left in %1 from %2. Start lower or use a larger network.")
                     .arg(NetworkText(network), AddressText(walk->from)));
      continue;
    }
    s.address = *address;

    // What Alter would refuse or ask about, and what the table would mark, is not sent; a device
    // that already has it all is sent nothing anyway.
    const bool already = SettingsOf(s) == SettingsOf(d.record);
    if (const QString problem = RowProblem(s, d); !problem.isEmpty() && !already) {
      row.Refuse(problem);
      continue;
    }
    // Devices that keep their own addresses may already share one: only the first keeps it.
    if (const auto earlier = plannedAt.find(s.address.Number()); earlier != plannedAt.end()) {
      row.Refuse(QStringLiteral("%1 is planned for %2 too.")
                     .arg(AddressText(s.address), QString::fromLatin1(earlier->second.Text())));
      continue;
    }
    // The addresses passed over are told only of a row that got one.
    row.note = skipped.Note();
    if (first.value) walk->next = at + 1;
    plannedAt.emplace(s.address.Number(), mac);
    ++terminalId;
    if (already) {
      row.alreadyAsPlanned = true;
      row.notPlanned = QString::fromLatin1(kAlreadyAsPlanned);
      continue;
    }
    row.settings = s;
  }
  return plan;
}

AddressPlan PlanFromSite(const std::vector<std::pair<Device, PlannedSettings>>& devices,
                         const std::vector<AddressHolder>& holders, int restartWaitSeconds) {
  AddressPlan plan;
  plan.restartWaitSeconds = restartWaitSeconds;
  std::map<std::uint32_t, MacAddress> plannedAt;  // the addresses given so far, kept ones included
  for (const auto& [d, planned] : devices) {
    PlanRow row{d, std::nullopt, {}, {}, false, {}};
    const DeviceRecord& own = d.record;
    AlterSettings s{d.Mac(),
                    planned.address.value_or(own.address),
                    planned.mask.value_or(own.mask),
                    planned.gateway.value_or(own.gateway),
                    planned.softwarePort.value_or(own.softwarePort),
                    planned.softwareIp.value_or(own.softwareIp),
                    planned.terminalId.value_or(own.terminalId)};
    const bool already = SettingsOf(s) == SettingsOf(own);
    if (d.Mac().IsBroadcast() || d.Mac().IsZero()) {
      row.Refuse(NoDevicesMac(d.Mac()));
    } else if (const QString problem = RowProblem(s, d); !problem.isEmpty() && !already) {
      row.Refuse(problem);
    } else if (s.address != own.address) {
      // A planned address another holds now would leave two devices on it.
      for (const AddressHolder& h : holders) {
        if (h.address == s.address && h.mac != d.Mac()) {
          row.Refuse(QStringLiteral("%1 is already %2.").arg(AddressText(s.address), h.who));
          break;
        }
      }
    }
    if (row.notPlanned.isEmpty()) {
      if (const auto earlier = plannedAt.find(s.address.Number()); earlier != plannedAt.end()) {
        row.Refuse(QStringLiteral("%1 is planned for %2 too.")
                       .arg(AddressText(s.address), QString::fromLatin1(earlier->second.Text())));
      } else if (already) {
        row.alreadyAsPlanned = true;
        row.notPlanned = QString::fromLatin1(kAlreadyAsPlanned);
        plannedAt.emplace(s.address.Number(), d.Mac());
      } else {
        row.settings = s;
        plannedAt.emplace(s.address.Number(), d.Mac());
      }
    }
    plan.rows.push_back(row);
  }
  if (plan.rows.empty()) plan.refusal = QStringLiteral("No device is selected.");
  return plan;
}

PlanFields PlanDefaults(const DeviceList& devices, const std::vector<AddressHolder>& holders) {
  PlanFields f;
  f.restartWait = QString::number(kDefaultRestartWaitSeconds);
  if (devices.empty()) return f;
  const auto offer = OfferFreeAddressFor(devices.front(), holders);
  if (!offer) return f;
  if (offer->address) f.firstAddress = AddressText(*offer->address);
  f.mask = AddressText(offer->heardOn.mask);
  // Only a real gateway is offered: 0.0.0.0 in the field would read as "keep each device's".
  if (!offer->heardOn.gateway.IsUnspecified()) f.gateway = AddressText(offer->heardOn.gateway);
  return f;
}

}  // namespace dorix
