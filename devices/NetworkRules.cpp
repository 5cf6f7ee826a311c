#include "devices/NetworkRules.h"

#include <algorithm>

namespace dorix {

QString NetworkText(const Ipv4Network& network) { return QString::fromStdString(network.Text()); }

QString AddressText(Ipv4Address address) { return QString::fromStdString(address.Text()); }

std::optional<QString> NoDeviceMacProblem(MacAddress mac) {
  if (!mac.IsBroadcast() && !mac.IsZero()) return std::nullopt;
  return QStringLiteral(
             "This device reports the MAC %1, which no device has: a change named so could reach every device.")
      .arg(QString::fromLatin1(mac.Text()));
}

std::optional<QString> NoDeviceAddressProblem(Ipv4Address address) {
  QString kind;
  if (address.IsUnspecified()) {
    kind = QStringLiteral("0.0.0.0 stands for no address");
  } else if (address.IsLoopback()) {
    kind = QStringLiteral("%1 is a loopback address").arg(AddressText(address));
  } else if (address.IsMulticast()) {
    kind = QStringLiteral("%1 is a multicast address").arg(AddressText(address));
  } else if (address == Ipv4Address::LimitedBroadcast()) {
    kind = QStringLiteral("255.255.255.255 is the broadcast address");
  } else {
    return std::nullopt;
  }
  return QStringLiteral("No device can have this address: %1. Give it a host address of its network.").arg(kind);
}

QStringList SettingsProblems(Ipv4Address address, Ipv4Address mask, Ipv4Address gateway) {
  QStringList problems;
  if (!mask.PrefixLength()) {
    problems << QStringLiteral(
                    "Its subnet mask %1 is not contiguous, so it cannot tell which addresses are in its "
                    "network. Give it a mask such as 255.255.255.0.")
                    .arg(AddressText(mask));
    return problems;  // nothing else can be judged against such a mask
  }
  const Ipv4Network own{address, mask};
  if (own.HasNetworkAndBroadcast()) {
    if (address == own.Base()) {
      problems << QStringLiteral(
                      "Its address is the network address of %1, which no host may have. Give it a host "
                      "address of %1.")
                      .arg(NetworkText(own));
    } else if (address == own.Broadcast()) {
      problems << QStringLiteral(
                      "Its address is the broadcast address of %1, which no host may have. Give it a "
                      "host address of %1.")
                      .arg(NetworkText(own));
    }
  }
  if (gateway.IsUnspecified()) return problems;
  if (own.HasNetworkAndBroadcast() && (gateway == own.Base() || gateway == own.Broadcast())) {
    problems << QStringLiteral(
                    "Its gateway %1 is the %2 address of %3, which no router may have. Give it the "
                    "address of its network's router, or 0.0.0.0 for none.")
                    .arg(AddressText(gateway),
                         gateway == own.Base() ? QStringLiteral("network") : QStringLiteral("broadcast"),
                         NetworkText(own));
    return problems;
  }
  if (gateway == address) {
    problems << QStringLiteral(
        "Its gateway is its own address, so it cannot reach other networks. Give it the "
        "address of its network's router, or 0.0.0.0 for none.");
  } else if (mask == Ipv4Address::LimitedBroadcast()) {
    // A /32 network holds the device alone: no gateway can be in it.
    problems << QStringLiteral(
                    "Its subnet mask 255.255.255.255 leaves no room for its gateway %1, so it cannot "
                    "reach other networks. Give it the mask of its network, such as 255.255.255.0.")
                    .arg(AddressText(gateway));
  } else if (!own.Contains(gateway)) {
    problems << QStringLiteral(
                    "Its gateway %1 is outside its own network %2, so it cannot reach other networks. "
                    "Give it a gateway in %2.")
                    .arg(AddressText(gateway), NetworkText(own));
  }
  return problems;
}

std::optional<QString> OutsideProblem(Ipv4Address address, const Ipv4Network& heardOn, const QString& interfaceName) {
  if (heardOn.Contains(address) || heardOn.Mask() == Ipv4Address::LimitedBroadcast()) return std::nullopt;
  return QStringLiteral(
             "Outside %1, the network of %2: its web page cannot open from this computer. Give it an "
             "address in %1.")
      .arg(NetworkText(heardOn), interfaceName);
}

std::optional<Ipv4Address> FreeAddress(const Ipv4Network& network, const std::vector<Ipv4Address>& taken) {
  // A mask with a hole may leave no host between its network and broadcast addresses.
  if (network.HasNetworkAndBroadcast() && network.Broadcast().Number() - network.Base().Number() < 2) {
    return std::nullopt;
  }
  const std::uint32_t last = network.LastHost().Number();
  for (std::uint32_t n = network.FirstHost().Number();; ++n) {
    // Alter refuses an address whose last part is 0; so does the offer.
    const Ipv4Address a(n);
    if (!IsReservedLinkLocal(a) && a.Octet(3) != 0 && std::find(taken.begin(), taken.end(), a) == taken.end()) {
      return Ipv4Address(n);
    }
    if (n == last) return std::nullopt;
  }
}

std::optional<QString> ChangeRefusal(Ipv4Address address, Ipv4Address mask, Ipv4Address gateway) {
  if (address.Octet(0) == 0 || address.Octet(3) == 0) {
    return QStringLiteral("Alter refuses the address %1: its first and last parts may not be 0.")
        .arg(AddressText(address));
  }
  if (mask.Octet(0) == 0) {
    return QStringLiteral("Alter refuses the subnet mask %1: its first part may not be 0.").arg(AddressText(mask));
  }
  if (gateway.Octet(0) == 0 && !gateway.IsUnspecified()) {
    return QStringLiteral("Alter refuses the gateway %1: its first part may be 0 only in 0.0.0.0, for none.")
        .arg(AddressText(gateway));
  }
  return std::nullopt;
}

}  // namespace dorix
