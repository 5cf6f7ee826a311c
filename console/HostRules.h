// Which addresses a search may ask as one host, and which /24 networks it may sweep: nothing that
// is no host is ever asked as one.
#pragma once

#include <QString>
#include <optional>

#include "interfaces/LocalAddresses.h"
#include "protocol/Ipv4.h"

namespace dorix::console {

// Why the address is never a host, whatever the computer's networks ("255.255.255.255 is the
// broadcast address, not a host"); nothing for an address that can be one. Never a host: 0.0.0.0
// and the rest of 0.0.0.0/8 (this network, a source only), loopback (127.0.0.0/8: this computer
// itself, whose packets never leave it; an emulator on this computer is asked at the computer's
// own address), multicast (224.0.0.0/4) and the limited broadcast. An address ending in .255 can
// be a host (10.1.1.255 in a /16): only the computer's networks can tell, see NotAHostOn.
std::optional<QString> NeverAHost(Ipv4Address address);

// Why a sweep of the /24 that `base` names would ask what is never a host (255.255.255.0 asks
// 255.255.255.255, 224.0.0.0 multicast addresses); nothing when each of its hosts can be one.
std::optional<QString> SweepNeverAHost(Ipv4Address base);

// Why the address is no host on one of this computer's networks: it is that network's own
// address or its broadcast address ("10.77.1.255 is the broadcast address of 10.77.1.0/24, the
// network of pc0 (10.77.1.1/24)"). Nothing when no network of the report makes it one (/31
// and /32 have neither address).
std::optional<QString> NotAHostOn(Ipv4Address address, const InterfaceReport& report);

}  // namespace dorix::console
