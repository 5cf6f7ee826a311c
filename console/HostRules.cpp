/*
 * Decides whether an IPv4 address can be asked as one host, and words the refusal. KindOf holds
 * the rules that do not depend on any network, and What puts its result into words; NeverAHost
 * applies them to one address, SweepNeverAHost to the addresses of a /24. NotAHostOn compares with
 * this computer's own networks instead. Each of the three gives nothing when it has no objection.
 */
#include "console/HostRules.h"

#include "devices/NetworkRules.h"

namespace dorix::console {
namespace {

enum class NoHost { Unspecified, ThisNetwork, Loopback, Multicast, LimitedBroadcast };

std::optional<NoHost> KindOf(Ipv4Address a) {
  if (a.IsUnspecified()) return NoHost::Unspecified;
  if (a.Octet(0) == 0) return NoHost::ThisNetwork;
  if (a.IsLoopback()) return NoHost::Loopback;
  if (a.IsMulticast()) return NoHost::Multicast;
  if (a == Ipv4Address::LimitedBroadcast()) return NoHost::LimitedBroadcast;
  return std::nullopt;
}

// "a multicast address": what the address is, to follow "127.0.0.1 is".
QString What(NoHost kind) {
  switch (kind) {
    case NoHost::Unspecified: return QStringLiteral("no address at all");
    case NoHost::ThisNetwork: return QStringLiteral("an address of 0.0.0.0/8 (this network itself)");
    case NoHost::Loopback: return QStringLiteral("a loopback address (this computer itself)");
    case NoHost::Multicast: return QStringLiteral("a multicast address");
    case NoHost::LimitedBroadcast: return QStringLiteral("the broadcast address");
  }
  return {};
}

}  // namespace

std::optional<QString> NeverAHost(Ipv4Address address) {
  const auto kind = KindOf(address);
  if (!kind) return std::nullopt;
  QString text = QStringLiteral("%1 is %2, not a host").arg(AddressText(address), What(*kind));
  if (kind == NoHost::LimitedBroadcast) text += QStringLiteral(": leave out --host to search by broadcast");
  return text;
}

std::optional<QString> SweepNeverAHost(Ipv4Address base) {
  const Ipv4Network network = Ipv4Network::Slash24(base);
  // The sweep asks hosts 1 to 255 of the /24.
  for (std::uint32_t h = 1; h <= 255; ++h) {
    const Ipv4Address host(network.Base().Number() | h);
    if (const auto kind = KindOf(host)) {
      return QStringLiteral("a sweep of %1 would ask %2, %3, not a host")
          .arg(NetworkText(network), AddressText(host), What(*kind));
    }
  }
  return std::nullopt;
}

std::optional<QString> NotAHostOn(Ipv4Address address, const InterfaceReport& report) {
  for (const LocalAddress& local : report.addresses) {
    const Ipv4Network network = local.Network();
    // An adapter without an address, or with a mask that is no mask, tells nothing.
    if (local.ip.IsUnspecified() || !local.mask.PrefixLength() || !network.HasNetworkAndBroadcast()) continue;
    const char* what = address == network.Broadcast() ? "the broadcast address of %2"
                       : address == network.Base()    ? "the address of %2 itself"
                                                      : nullptr;
    if (!what) continue;
    return (QStringLiteral("%1 is ") + QLatin1String(what) + QStringLiteral(", the network of %3: not a host"))
        .arg(AddressText(address), NetworkText(network), local.InterfaceText());
  }
  return std::nullopt;
}

}  // namespace dorix::console
