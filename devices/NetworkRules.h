// IPv4 networks as an installer reasons about them: whether a device's own settings hold
// together, whether the computer can reach it, and which address of a network is still free.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "protocol/Ipv4.h"
#include "protocol/MacAddress.h"

namespace dorix {

// "10.77.1.0/24" and "192.168.0.66", as the notes and menus show them.
QString NetworkText(const Ipv4Network& network);
QString AddressText(Ipv4Address address);

// Why no device can have this address (unspecified, loopback, multicast, the limited
// broadcast), with what to do; nothing for a host address.
std::optional<QString> NoDeviceAddressProblem(Ipv4Address address);

// Why no device can have this MAC (all zeros, or the broadcast MAC), with what it means for a
// change; nothing for any other MAC.
std::optional<QString> NoDeviceMacProblem(MacAddress mac);

// What is wrong with a device's own settings, one sentence each, with what to do about it:
// a mask that is not contiguous, a gateway outside its network (0.0.0.0 means none), equal to
// its own address or to its network's own or broadcast address, a gateway behind a /32 mask,
// an address that is its network's own or broadcast address (a /31 or /32 has neither).
QStringList SettingsProblems(Ipv4Address address, Ipv4Address mask, Ipv4Address gateway);

// The same for a device heard on an interface whose network does not hold its address.
// `interfaceName` names the interface as the report does. An interface with a /32 is a
// point-to-point link (a tunnel): its network is the computer's own address, and what answers
// through it is reached by route, so nothing is said.
std::optional<QString> OutsideProblem(Ipv4Address address, const Ipv4Network& heardOn, const QString& interfaceName);

// The lowest address of the network that is a host address (neither the network's nor its
// broadcast address, where it has them, nor one that link-local use reserves, nor one whose last
// part is 0, which Alter refuses) and not taken. Nothing when the network is full.
std::optional<Ipv4Address> FreeAddress(const Ipv4Network& network, const std::vector<Ipv4Address>& taken);

// 169.254.0.0/24 and 169.254.255.0/24: RFC 3927 keeps them out of link-local use.
constexpr bool IsReservedLinkLocal(Ipv4Address a) { return a.IsLinkLocal() && (a.Octet(2) == 0 || a.Octet(2) == 255); }

// What the address change refuses in its fields, in its words: an address whose first or last
// part is 0, a mask whose first part is 0, a gateway whose first part is 0 but is not 0.0.0.0
// (none). Nothing when Alter would send them.
std::optional<QString> ChangeRefusal(Ipv4Address address, Ipv4Address mask, Ipv4Address gateway);

}  // namespace dorix
