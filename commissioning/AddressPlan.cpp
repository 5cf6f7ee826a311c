#include "commissioning/AddressPlan.h"

#include <map>
#include <set>

#include "commissioning/FreeAddress.h"
#include "platform/DeviceText.h"
#include "devices/NetworkRules.h"
#include "platform/Convert.h"

namespace dorix {
namespace {

// Decimal digits only, from 0 to max.
std::optional<int> ReadNumber(const QString& text, int max) {
  if (text.isEmpty() || text.size() > 6) return std::nullopt;
  int n = 0;
  for (const QChar ch : text) {
    if (ch < u'0' || ch > u'9') return std::nullopt;
    n = n * 10 + (ch.unicode() - u'0');
  }
  if (n > max) return std::nullopt;
  return n;
}

QString NotAnAddress(const char* field) {
  return QStringLiteral("\"%1\" is not an address: type four numbers from 0 to 255, such as 10.77.1.20.")
      .arg(QLatin1String(field));
}

QString NotANumber(const char* field, int max) {
  return QStringLiteral("\"%1\" is not a number from 0 to %2.").arg(QLatin1String(field)).arg(max);
}

}  // namespace

AddressPlan MakePlan(const DeviceList& devices, const PlanFields& fields, const std::vector<AddressHolder>& holders) {
  AddressPlan plan;
  const auto refuse = [&](const QString& why) {
    plan.refusal = why;
    plan.rows.clear();
    return plan;
  };
  if (devices.empty()) return refuse(QStringLiteral("No device is selected."));

  const auto first = ReadTypedAddress(fields.firstAddress);
  if (!first) return refuse(NotAnAddress("First address"));
  const auto mask = ReadTypedAddress(fields.mask);
  if (!mask) return refuse(NotAnAddress("Subnet mask"));
  const auto gateway = ReadTypedAddress(fields.gateway);
  if (!gateway) return refuse(NotAnAddress("Gateway"));
  std::optional<Ipv4Address> softwareIp;
  if (!fields.softwareIp.isEmpty()) {
    softwareIp = ReadTypedAddress(fields.softwareIp);
    if (!softwareIp) return refuse(NotAnAddress("Software IP"));
  }
  std::optional<int> softwarePort;
  if (!fields.softwarePort.isEmpty()) {
    softwarePort = ReadNumber(fields.softwarePort, 65535);
    if (!softwarePort) return refuse(NotANumber("Software Port", 65535));
  }
  std::optional<int> firstTerminalId;
  if (!fields.firstTerminalId.isEmpty()) {
    firstTerminalId = ReadNumber(fields.firstTerminalId, 65535);
    if (!firstTerminalId) return refuse(NotANumber("First terminal ID", 65535));
    const int last = *firstTerminalId + static_cast<int>(devices.size()) - 1;
    if (last > 65535) {
      return refuse(QStringLiteral("The terminal IDs run past 65535: %1 devices from %2 need up to %3.")
                        .arg(devices.size())
                        .arg(*firstTerminalId)
                        .arg(last));
    }
  }
  const auto restartWait = fields.restartWait.isEmpty() ? std::optional(kDefaultRestartWaitSeconds)
                                                        : ReadNumber(fields.restartWait, kMaxRestartWaitSeconds);
  if (!restartWait) return refuse(NotANumber("Restart wait (s)", kMaxRestartWaitSeconds));
  if (const auto problem = NoDeviceAddressProblem(*first)) return refuse(*problem);
  // A mask with a hole is judged by the settings rules below, with the first address.
  if (const QStringList problems = SettingsProblems(*first, *mask, *gateway);
      !problems.isEmpty() && !mask->PrefixLength()) {
    return refuse(problems.front());
  }
  plan.mask = *mask;
  plan.gateway = *gateway;
  plan.restartWaitSeconds = *restartWait;

  // Who holds what, leaving out the devices of the plan: their addresses are theirs to give up.
  std::set<MacAddress> planned;
  for (const Device& d : devices) planned.insert(d.Mac());
  std::map<std::uint32_t, QString> taken;
  for (const AddressHolder& h : holders) {
    if (h.mac && planned.contains(*h.mac)) continue;
    taken.emplace(h.address.Number(), h.who);
  }
  if (!gateway->IsUnspecified()) taken.emplace(gateway->Number(), QStringLiteral("the gateway of the plan"));

  const Ipv4Network network{*first, *mask};
  // Wide enough to step past 255.255.255.255 without wrapping to 0.0.0.0.
  const std::uint64_t end = network.Broadcast().Number();
  std::uint64_t next = first->Number();
  for (std::size_t i = 0; i < devices.size(); ++i) {
    QStringList skipped;
    for (;; ++next) {
      if (next > end || (network.HasNetworkAndBroadcast() && next == end)) {
        return refuse(QStringLiteral("The plan runs past the end of %1: %2 devices need addresses from %3, and "
                                     "only %4 are free there. Start lower or use a larger network.")
                          .arg(NetworkText(network))
                          .arg(devices.size())
                          .arg(AddressText(*first))
                          .arg(i));
      }
      const Ipv4Address candidate(static_cast<std::uint32_t>(next));
      if (network.HasNetworkAndBroadcast() && candidate == network.Base()) {
        skipped << QStringLiteral("%1 (the network's own address)").arg(AddressText(candidate));
      } else if (const auto holder = taken.find(candidate.Number()); holder != taken.end()) {
        skipped << QStringLiteral("%1 (%2)").arg(AddressText(candidate), holder->second);
      } else {
        break;
      }
    }
    const Ipv4Address address(static_cast<std::uint32_t>(next++));
    const Device& d = devices[i];
    const QString mac = QString::fromLatin1(d.Mac().Text());
    // What the table would mark once the device has these settings is refused here, before
    // anything is sent.
    if (const QStringList problems = SettingsProblems(address, *mask, *gateway); !problems.isEmpty()) {
      return refuse(QStringLiteral("%1 for %2: %3").arg(AddressText(address), mac, problems.front()));
    }
    if (d.heardOn) {
      if (const auto outside = OutsideProblem(address, d.heardOn->Network(), d.heardOn->InterfaceText())) {
        return refuse(QStringLiteral("%1 for %2: %3").arg(AddressText(address), mac, *outside));
      }
    }
    PlanRow row;
    row.device = d;
    row.address = address;
    row.terminalId = firstTerminalId ? static_cast<std::uint16_t>(*firstTerminalId + static_cast<int>(i)) : d.record.terminalId;
    row.softwareIp = softwareIp ? AddressText(*softwareIp) : DeviceText(d.record.softwareIp);
    row.softwarePort = softwarePort ? static_cast<std::uint16_t>(*softwarePort) : d.record.softwarePort;
    if (!skipped.isEmpty()) row.note = QStringLiteral("Skipped ") + skipped.join(QStringLiteral(", ")) + u'.';
    plan.rows.push_back(row);
  }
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
  f.gateway = AddressText(offer->heardOn.gateway);
  return f;
}

}  // namespace dorix
