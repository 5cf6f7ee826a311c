// IPv4 networks as an installer reasons about them: which network an address is in, whether
// a device's own settings hold together, and which address of a network is still free.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace dorix {

struct Ipv4Network {
  std::uint32_t address = 0;  // host byte order; any address of the network
  std::uint32_t mask = 0;

  std::uint32_t Base() const { return address & mask; }
  std::uint32_t Broadcast() const { return Base() | ~mask; }
  bool Contains(std::uint32_t ip) const { return (ip & mask) == Base(); }
  // "10.77.1.0/24"; a mask that is not contiguous is written out: "10.0.0.0/255.0.255.0".
  QString Text() const;
};

// The prefix length of a contiguous mask (255.255.255.0 is 24); nothing for one with a hole.
std::optional<int> PrefixLength(std::uint32_t mask);

// What is wrong with a device's own settings, one sentence each, with what to do about it:
// a mask that is not contiguous, a gateway outside its network (0.0.0.0 means none), an
// address that is its network's own or broadcast address (a /31 or /32 has neither).
QStringList SettingsProblems(std::uint32_t address, std::uint32_t mask, std::uint32_t gateway);

// The same for a device heard on an interface whose network does not hold its address.
// `interfaceName` names the interface as the report does.
std::optional<QString> OutsideProblem(std::uint32_t address, const Ipv4Network& heardOn, const QString& interfaceName);

// The lowest address of the network that is a host address (neither the network's nor its
// broadcast address, where it has them) and not taken. Nothing when the network is full.
std::optional<std::uint32_t> FreeAddress(const Ipv4Network& network, const std::vector<std::uint32_t>& taken);

}  // namespace dorix
