// The computer's network adapters with their IPv4 addresses, as the interface report needs them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace dorix {

struct IpAddrString {
  std::string IpAddress;  // dotted quad
  std::string IpMask;
};

struct AdapterInfo {
  std::string Description;
  // In the system's order; an adapter without an IPv4 address has one entry "0.0.0.0".
  std::vector<IpAddrString> IpAddressList;
  // The first entry is the adapter's default gateway, "0.0.0.0" when it has none.
  std::vector<std::string> GatewayList;
};

class AdapterQuery {
 public:
  virtual ~AdapterQuery() = default;
  // Adapters in the system's order, loopback left out. Throws dorix::Exception on failure.
  virtual std::vector<AdapterInfo> GetAdaptersInfo() = 0;
};

// The system's own inventory (getifaddrs and the routing table on Linux, GetAdaptersInfo on
// Windows).
std::unique_ptr<AdapterQuery> SystemAdapterQuery();

}  // namespace dorix
