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

  // The walk of the first address's network, as wide as the numbers go without wrapping.
  const Ipv4Address walkMask = mask.value.value_or(devices.front().record.mask);
  const Ipv4Network network{first.value.value_or(Ipv4Address()), walkMask};
  const std::uint64_t end = network.Broadcast().Number();
  std::uint64_t next = first.value ? first.value->Number() : 0;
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
    AlterSettings s;
    s.mac = mac;
    s.mask = mask.value.value_or(d.record.mask);
    s.gateway = gatewayTyped ? typedGateway : d.record.gateway;
    s.softwareIp = softwareIp.value.value_or(d.record.softwareIp);
    s.softwarePort = softwarePort.value.value_or(d.record.softwarePort);
    s.terminalId = firstTerminalId.value ? static_cast<std::uint16_t>(terminalId) : d.record.terminalId;
    if (firstTerminalId.value && terminalId > 65535) {
      row.Refuse(QStringLiteral("the terminal IDs run past 65535."));
      continue;
    }

    // Its address: its own, or the next free one of the walk.
    Skipped skipped;
    std::optional<Ipv4Address> address = first.value ? std::nullopt : std::optional(d.Address());
    std::uint64_t at = next;
    for (; first.value && at <= end; ++at) {
      const Ipv4Address candidate(static_cast<std::uint32_t>(at));
      if (network.HasNetworkAndBroadcast() && at == end) break;
      if (const auto why = UnusableAddress(candidate, network)) {
        skipped.Add(candidate, *why);
      } else if (const auto holder = holderOf(candidate, mac)) {
        skipped.Add(candidate, *holder);
      } else if (plannedAt.contains(candidate.Number())) {
        skipped.Add(candidate,
                    QStringLiteral("planned for %1").arg(QString::fromLatin1(plannedAt.at(candidate.Number()).Text())));
      } else if (candidate == s.gateway) {
        skipped.Add(candidate,
                    gatewayTyped ? QStringLiteral("the gateway of the plan") : QStringLiteral("its gateway"));
      } else {
        address = candidate;
        break;
      }
    }
    row.note = skipped.Note();
    if (!address) {
      row.Refuse(QStringLiteral("no address is left in %1 from %2. Start lower or use a larger network.")
                     .arg(NetworkText(network), AddressText(*first.value)));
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
    if (first.value) next = at + 1;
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
