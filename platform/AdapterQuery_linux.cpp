#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/AdapterQuery.h"
#include "platform/Errors.h"
#include "platform/RouteQuery_linux.h"

namespace dorix {
namespace {

Ipv4Address AddressOf(const sockaddr* sa) {
  // The null check matters for interfaces listed without a netmask: they get 0.0.0.0.
  if (!sa || sa->sa_family != AF_INET) return {};
  return Ipv4Address(ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr));
}

// Each interface's first default gateway, from the kernel's routing table.
std::map<std::string, Ipv4Address> DefaultGateways() {
  std::map<std::string, Ipv4Address> gateways;
  // If the file cannot be opened, the reads below fail at once and the map stays empty, so each
  // adapter reports the gateway 0.0.0.0.
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // headings
  while (std::getline(routes, line)) {
    std::istringstream f(line);
    std::string iface;
    unsigned long destination = 0, gateway = 0, flags = 0, refcnt = 0, use = 0, metric = 0, mask = 0;
    if (!(f >> iface >> std::hex >> destination >> gateway >> flags >> std::dec >> refcnt >> use >> metric >>
          std::hex >> mask)) {
      continue;
    }
    if (destination != 0 || mask != 0 || !(flags & RTF_UP) || !(flags & RTF_GATEWAY)) continue;
    // The table holds it in network order.
    gateways.emplace(iface, Ipv4Address(ntohl(static_cast<std::uint32_t>(gateway))));  // the first one stays
  }
  return gateways;
}

// The kernel's IPv4 neighbour table, asked for once over a netlink socket (RTM_GETNEIGH).
std::vector<Neighbour> KernelNeighbours() {
  std::vector<Neighbour> neighbours;
  const int s = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (s < 0) return neighbours;
  struct {
    nlmsghdr header;
    ndmsg body;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
  request.header.nlmsg_type = RTM_GETNEIGH;
  // NLM_F_DUMP asks for the whole table, which may come in several datagrams; hence the loop of
  // reads below.
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.body.ndm_family = AF_INET;
  if (::send(s, &request, request.header.nlmsg_len, 0) < 0) {
    ::close(s);
    return neighbours;
  }
  std::vector<char> buffer(64 * 1024);
  // A dump ends with NLMSG_DONE; a bounded number of reads guards against a kernel that never
  // sends it.
  for (int reads = 0; reads < 1024; ++reads) {
    const ssize_t n = ::recv(s, buffer.data(), buffer.size(), 0);
    // A failed or empty read ends the dump, and the entries gathered so far are still returned.
    if (n <= 0) break;
    auto length = static_cast<unsigned>(n);  // NLMSG_OK compares it with an unsigned length
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(h, length); h = NLMSG_NEXT(h, length)) {
      if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
        ::close(s);
        return neighbours;
      }
      if (h->nlmsg_type != RTM_NEWNEIGH) continue;
      const auto* nd = static_cast<const ndmsg*>(NLMSG_DATA(h));
      if (nd->ndm_family != AF_INET) continue;
      // The state is a set of bits, so one mask drops an entry in any of these states.
      if (nd->ndm_state & (NUD_FAILED | NUD_INCOMPLETE | NUD_NOARP)) continue;
      Neighbour neighbour;
      bool haveAddress = false;
      neighbour.ifIndex = static_cast<unsigned>(nd->ndm_ifindex);
      // RTM_PAYLOAD and RTM_RTA skip the size of an rtmsg, not of an ndmsg. They fit here because
      // both structures take 12 bytes.
      int attributesLength = static_cast<int>(RTM_PAYLOAD(h));
      for (auto* a = RTM_RTA(nd); RTA_OK(a, attributesLength); a = RTA_NEXT(a, attributesLength)) {
        if (a->rta_type == NDA_DST && RTA_PAYLOAD(a) == sizeof(in_addr)) {
          in_addr addr{};
          std::memcpy(&addr, RTA_DATA(a), sizeof addr);
          neighbour.ip = Ipv4Address(ntohl(addr.s_addr));
          haveAddress = true;
        } else if (a->rta_type == NDA_LLADDR) {
          neighbour.mac = HardwareAddress(static_cast<const unsigned char*>(RTA_DATA(a)), RTA_PAYLOAD(a));
        }
      }
      // An entry without an IPv4 destination names no host and is dropped; one without a MAC is
      // kept.
      if (haveAddress) neighbours.push_back(neighbour);
    }
  }
  ::close(s);
  return neighbours;
}

// The kernel's own choice of route to one host, asked over netlink (RTM_GETROUTE): the
// interface and the preferred source address. Policy rules and metrics count as for any send.
std::optional<RouteChoice> KernelRoute(Ipv4Address host) {
  const int s = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (s < 0) return std::nullopt;
  const RouteRequest request = MakeRouteRequest(host, 1);
  std::optional<RouteChoice> route;
  if (::send(s, &request, request.header.nlmsg_len, 0) >= 0) {
    alignas(nlmsghdr) char buffer[4096];
    const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
    auto length = static_cast<unsigned>(n > 0 ? n : 0);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, length); h = NLMSG_NEXT(h, length)) {
      if (h->nlmsg_type != RTM_NEWROUTE) continue;  // an error: no route to it
      const RouteAnswer answer = ReadRouteAnswer(h);
      RouteChoice choice;
      choice.ifIndex = answer.ifIndex;
      choice.source = answer.source.value_or(Ipv4Address());
      if (choice.ifIndex != 0) route = choice;
      break;
    }
  }
  ::close(s);
  return route;
}

// Joins the netlink helpers above with the getifaddrs inventory; it keeps no state, so each call
// asks the kernel afresh.
class LinuxAdapterQuery final : public AdapterQuery {
 public:
  std::vector<Neighbour> Neighbours() override { return KernelNeighbours(); }
  std::optional<RouteChoice> RouteTo(Ipv4Address host) override { return KernelRoute(host); }

  std::vector<NetworkAdapter> Adapters() override {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
      throw Exception(std::string("The network adapters cannot be read: ") + std::strerror(errno));
    }
    const auto gateways = DefaultGateways();
    std::vector<NetworkAdapter> adapters;
    // Maps a name to a position in `adapters` rather than to a pointer, because push_back may move
    // the elements. For the same reason the reference from adapterFor holds only until its next
    // call.
    std::map<std::string, std::size_t> index;
    auto adapterFor = [&](const ifaddrs* ifa) -> NetworkAdapter& {
      // emplace leaves an existing entry alone. For a new name, the current size is the position
      // the push_back below will fill.
      const auto [it, added] = index.emplace(ifa->ifa_name, adapters.size());
      if (added) {
        NetworkAdapter a;
        a.description = ifa->ifa_name;
        const auto gw = gateways.find(ifa->ifa_name);
        a.gateways.push_back(gw == gateways.end() ? Ipv4Address() : gw->second);
        a.index = ::if_nametoindex(ifa->ifa_name);
        // Flags are taken from the first entry seen for a name; later entries only add addresses.
        a.up = (ifa->ifa_flags & IFF_UP) != 0;
        // IFF_RUNNING follows the operational state: no cable, no radio link, no peer.
        a.carrier = (ifa->ifa_flags & IFF_RUNNING) != 0;
        a.broadcast = (ifa->ifa_flags & IFF_BROADCAST) != 0;
        adapters.push_back(std::move(a));
      }
      return adapters[it->second];
    };
    // Interfaces come first in index order (their link entries), then their addresses. Down
    // interfaces are kept: their addresses are reported, though not searched.
    for (const ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
      if (ifa->ifa_flags & IFF_LOOPBACK) continue;
      NetworkAdapter& a = adapterFor(ifa);
      if (ifa->ifa_addr && ifa->ifa_addr->sa_family == AF_INET) {
        a.addresses.push_back({AddressOf(ifa->ifa_addr), AddressOf(ifa->ifa_netmask)});
      }
    }
    // Names and addresses have been copied by now, so nothing in `adapters` points into the freed
    // list.
    freeifaddrs(list);
    for (NetworkAdapter& a : adapters) {
      // This has to wait until the whole list is read, since an interface's link or IPv6 entry may
      // come before its IPv4 one.
      if (a.addresses.empty()) a.addresses.push_back({});
    }
    return adapters;
  }
};

}  // namespace

std::unique_ptr<AdapterQuery> SystemAdapterQuery() { return std::make_unique<LinuxAdapterQuery>(); }

}  // namespace dorix
