// The computer's network adapters with their IPv4 addresses, as the interface report needs them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Ipv4.h"
#include "protocol/MacAddress.h"

namespace dorix {

// One IPv4 address of an adapter and its mask.
struct AdapterAddress {
  Ipv4Address ip;
  Ipv4Address mask;

  bool operator==(const AdapterAddress&) const = default;
};

struct NetworkAdapter {
  std::string description;
  // In the system's order; an adapter without an IPv4 address has one entry 0.0.0.0.
  std::vector<AdapterAddress> addresses;
  // The first entry is the adapter's default gateway, 0.0.0.0 when it has none.
  std::vector<Ipv4Address> gateways;
  // The system's interface number (0 when unknown), matched against where an answer came in.
  unsigned index = 0;
  // Administratively up, and with a link (cable, radio). Windows' list says neither: there an
  // adapter without a link has no address.
  bool up = true;
  bool carrier = true;
  // Can send a broadcast. A point-to-point link (a VPN tunnel, a dial-up line) cannot.
  bool broadcast = true;

  bool operator==(const NetworkAdapter&) const = default;
};

// A host the computer has talked to lately: an entry of its neighbour (ARP) table.
struct Neighbour {
  Ipv4Address ip;
  std::optional<MacAddress> mac;  // nothing when the table holds none (or not one of six bytes)
  unsigned ifIndex = 0;

  bool operator==(const Neighbour&) const = default;
};

// A hardware address of the system's tables: a MAC when it has six bytes.
inline std::optional<MacAddress> HardwareAddress(const unsigned char* bytes, std::size_t length) {
  if (length != 6) return std::nullopt;
  return MacAddress(bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
}

// Where the computer's routing table sends a datagram for a host: by which interface, and from
// which of its addresses.
struct RouteChoice {
  unsigned ifIndex = 0;
  Ipv4Address source;

  bool operator==(const RouteChoice&) const = default;
};

class AdapterQuery {
 public:
  virtual ~AdapterQuery() = default;
  // Adapters in the system's order, loopback left out. Throws dorix::Exception on failure.
  virtual std::vector<NetworkAdapter> Adapters() = 0;
  // The IPv4 entries of the neighbour table that name a host (reachable, stale, permanent
  // and the like; failed and incomplete ones are left out). Empty when it cannot be read: the
  // table only helps to avoid taken addresses.
  virtual std::vector<Neighbour> Neighbours() = 0;
  // The route the system would take to `host`; nothing when it has none (or cannot say).
  virtual std::optional<RouteChoice> RouteTo(Ipv4Address host) = 0;
};

// The system's own inventory (getifaddrs and the routing table on Linux, GetAdaptersInfo on
// Windows; the neighbour table over netlink on Linux, GetIpNetTable2 on Windows).
std::unique_ptr<AdapterQuery> SystemAdapterQuery();

}  // namespace dorix
