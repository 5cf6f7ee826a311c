// Windows: the IP Helper's adapter list as it stands.
// Winsock first: the IP Helper's headers bring windows.h, which must come after it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>
#include <netioapi.h>

#include <algorithm>
#include <vector>

#include "platform/AdapterQuery.h"
#include "platform/Errors.h"

namespace dorix {
namespace {

// The list gives dotted quads; anything else (an empty entry) is no address.
Ipv4Address Dotted(const char* text) { return Ipv4Address::Read(text).value_or(Ipv4Address()); }

class WindowsAdapterQuery final : public AdapterQuery {
 public:
  // The system's best route to the host, and the source address it would send from.
  std::optional<RouteChoice> RouteTo(Ipv4Address host) override {
    SOCKADDR_INET destination{};
    destination.Ipv4.sin_family = AF_INET;
    destination.Ipv4.sin_addr.s_addr = htonl(host.Number());
    MIB_IPFORWARD_ROW2 row{};
    SOCKADDR_INET source{};
    if (::GetBestRoute2(nullptr, 0, nullptr, &destination, 0, &row, &source) != NO_ERROR) return std::nullopt;
    return RouteChoice{static_cast<unsigned>(row.InterfaceIndex), Ipv4Address(ntohl(source.Ipv4.sin_addr.s_addr))};
  }

  std::vector<Neighbour> Neighbours() override {
    std::vector<Neighbour> neighbours;
    MIB_IPNET_TABLE2* table = nullptr;
    if (::GetIpNetTable2(AF_INET, &table) != NO_ERROR || !table) return neighbours;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
      const MIB_IPNET_ROW2& row = table->Table[i];
      if (row.State == NlnsUnreachable || row.State == NlnsIncomplete) continue;
      Neighbour n;
      n.ip = Ipv4Address(ntohl(row.Address.Ipv4.sin_addr.s_addr));
      n.ifIndex = row.InterfaceIndex;
      n.mac = HardwareAddress(row.PhysicalAddress,
                              std::min<std::size_t>(row.PhysicalAddressLength, sizeof row.PhysicalAddress));
      neighbours.push_back(n);
    }
    ::FreeMibTable(table);
    return neighbours;
  }

  std::vector<NetworkAdapter> Adapters() override {
    ULONG size = 16 * sizeof(IP_ADAPTER_INFO);
    std::vector<unsigned char> area;
    DWORD rc;
    do {  // the list may grow between the two calls
      area.resize(size);
      rc = ::GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(area.data()), &size);
    } while (rc == ERROR_BUFFER_OVERFLOW);
    std::vector<NetworkAdapter> adapters;
    if (rc == ERROR_NO_DATA) return adapters;
    if (rc != NO_ERROR) throw Exception("The network adapters cannot be read (error " + std::to_string(rc) + ")");
    for (auto* a = reinterpret_cast<IP_ADAPTER_INFO*>(area.data()); a; a = a->Next) {
      NetworkAdapter info;
      info.description = a->Description;
      for (const IP_ADDR_STRING* ip = &a->IpAddressList; ip; ip = ip->Next) {
        info.addresses.push_back({Dotted(ip->IpAddress.String), Dotted(ip->IpMask.String)});
      }
      info.gateways.push_back(Dotted(a->GatewayList.IpAddress.String));
      info.index = a->Index;
      info.broadcast = a->Type != MIB_IF_TYPE_PPP;  // a dial-up or VPN line has no broadcast
      adapters.push_back(std::move(info));
    }
    return adapters;
  }
};

}  // namespace

std::unique_ptr<AdapterQuery> SystemAdapterQuery() { return std::make_unique<WindowsAdapterQuery>(); }

}  // namespace dorix
