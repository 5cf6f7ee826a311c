/*
 * Does IPv4 arithmetic on addresses held as 32-bit numbers and words the results for an installer.
 * PrefixLength carries much of it: it decides how Text writes a mask, whether SettingsProblems can
 * judge the rest, and whether a network sets aside its first and last address. FreeAddress uses
 * that last answer to choose where its search begins and ends. Nothing is kept between calls.
 */
#include "discovery/NetworkRules.h"

#include <algorithm>

#include "platform/Socket.h"

namespace dorix {
namespace {

QString Dotted(std::uint32_t ip) { return QString::fromStdString(net::ToText(ip)); }

// /31 (two hosts, RFC 3021) and /32 have no network or broadcast address of their own.
bool HasNetworkAndBroadcast(std::uint32_t mask) {
  const auto prefix = PrefixLength(mask);
  // A mask with a hole counts as having both addresses.
  return !prefix || *prefix < 31;
}

}  // namespace

QString Ipv4Network::Text() const {
  const auto prefix = PrefixLength(mask);
  return Dotted(Base()) + u'/' + (prefix ? QString::number(*prefix) : Dotted(mask));
}

std::optional<int> PrefixLength(std::uint32_t mask) {
  const std::uint32_t hosts = ~mask;
  if ((hosts & (hosts + 1)) != 0) return std::nullopt;  // the host part must be all ones
  int prefix = 0;
  for (std::uint32_t m = mask; m != 0; m <<= 1) ++prefix;
  return prefix;
}

QStringList SettingsProblems(std::uint32_t address, std::uint32_t mask, std::uint32_t gateway) {
  QStringList problems;
  if (!PrefixLength(mask)) {
    problems << QStringLiteral("Its subnet mask %1 is not contiguous, so it cannot tell which addresses are in its "
                               "network. Give it a mask such as 255.255.255.0.")
                    .arg(Dotted(mask));
    return problems;  // nothing else can be judged against such a mask
  }
  const Ipv4Network own{address, mask};
  if (HasNetworkAndBroadcast(mask)) {
    if (address == own.Base()) {
      problems << QStringLiteral("Its address is the network address of %1, which no host may have. Give it a host "
                                 "address of %1.")
                      .arg(own.Text());
    } else if (address == own.Broadcast()) {
      problems << QStringLiteral("Its address is the broadcast address of %1, which no host may have. Give it a "
                                 "host address of %1.")
                      .arg(own.Text());
    }
  }
  if (gateway != 0 && !own.Contains(gateway)) {
    problems << QStringLiteral("Its gateway %1 is outside its own network %2, so it cannot reach other networks. "
                               "Give it a gateway in %2.")
                    .arg(Dotted(gateway), own.Text());
  }
  return problems;
}

std::optional<QString> OutsideProblem(std::uint32_t address, const Ipv4Network& heardOn, const QString& interfaceName) {
  if (heardOn.Contains(address)) return std::nullopt;
  return QStringLiteral("Outside %1, the network of %2: its web page cannot open from this computer. Give it an "
                        "address in %1.")
      .arg(heardOn.Text(), interfaceName);
}

std::optional<std::uint32_t> FreeAddress(const Ipv4Network& network, const std::vector<std::uint32_t>& taken) {
  std::uint32_t first = network.Base();
  std::uint32_t last = network.Broadcast();
  if (HasNetworkAndBroadcast(network.mask)) {
    if (last - first < 2) return std::nullopt;
    ++first;
    --last;
  }
  for (std::uint32_t ip = first;; ++ip) {
    if (std::find(taken.begin(), taken.end(), ip) == taken.end()) return ip;
    if (ip == last) return std::nullopt;
  }
}

}  // namespace dorix
