// Linux: the kernel resolves an address on the link its route takes when a datagram is to go
// there, and its neighbour table says what came of it. Both tables are read over rtnetlink,
// which needs no privileges; the datagrams go from an ordinary unbound UDP socket.
//
// What goes on the wire: the ARP requests of the resolution (one at once, one more each
// second while nobody answers), and the one empty datagram to the discard port (9) that made
// the kernel resolve. That datagram leaves only once a host has answered, to that host alone,
// with a time to live of 1; the host drops it, or answers that the port is closed.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <thread>

#include "platform/AddressProbe.h"
#include "platform/RouteQuery_linux.h"

namespace dorix {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kDiscardPort = 9;

QString Text(Ipv4Address ip) { return QString::fromStdString(ip.Text()); }
QString Mac(MacAddress mac) { return QString::fromStdString(mac.ColonText()); }
QString SystemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A netlink socket to the kernel's routing tables, closed with it.
class Netlink {
 public:
  Netlink() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {
    if (fd_ >= 0) {
      timeval wait{1, 0};  // the kernel answers at once; a bounded wait all the same
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
  }
  ~Netlink() {
    if (fd_ >= 0) ::close(fd_);
  }
  Netlink(const Netlink&) = delete;
  Netlink& operator=(const Netlink&) = delete;
  int Fd() const { return fd_; }
  std::uint32_t NextSeq() { return ++seq_; }

 private:
  int fd_;
  std::uint32_t seq_ = 0;
};

// Where the kernel would send a datagram for one host.
struct Route {
  int error = 0;  // no route (ENETUNREACH, EHOSTUNREACH ...)
  unsigned char type = RTN_UNSPEC;
  unsigned ifIndex = 0;
  std::optional<Ipv4Address> gateway;
};

Route RouteTo(Netlink& nl, Ipv4Address host) {
  Route route;
  route.error = EIO;
  if (nl.Fd() < 0) return route;
  const RouteRequest request = MakeRouteRequest(host, nl.NextSeq());
  if (::send(nl.Fd(), &request, request.header.nlmsg_len, 0) < 0) return route;
  alignas(nlmsghdr) char buffer[8192];
  // Skips anything left of an earlier request (a reply that came after its wait).
  for (int reads = 0; reads < 8; ++reads) {
    const ssize_t n = ::recv(nl.Fd(), buffer, sizeof buffer, 0);
    if (n <= 0) return route;
    auto length = static_cast<unsigned>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, length); h = NLMSG_NEXT(h, length)) {
      if (h->nlmsg_seq != request.header.nlmsg_seq) continue;
      if (h->nlmsg_type == NLMSG_ERROR) {
        const auto* e = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
        route.error = e->error < 0 ? -e->error : EIO;
        return route;
      }
      if (h->nlmsg_type != RTM_NEWROUTE) continue;
      const RouteAnswer answer = ReadRouteAnswer(h);
      route.error = 0;
      route.type = answer.type;
      route.ifIndex = answer.ifIndex;
      route.gateway = answer.gateway;
      return route;
    }
  }
  return route;
}

// One entry of the neighbour table, as far as the probe needs it.
struct Entry {
  std::uint16_t state = 0;
  std::optional<MacAddress> mac;
  std::optional<int> confirmedMsAgo;
};

using Table = std::map<std::pair<unsigned, std::uint32_t>, Entry>;  // (interface, address)

// The IPv4 neighbour table, dumped (RTM_GETNEIGH). False when it cannot be read.
bool ReadTable(Netlink& nl, Table& table) {
  table.clear();
  if (nl.Fd() < 0) return false;
  struct {
    nlmsghdr header;
    ndmsg body;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
  request.header.nlmsg_type = RTM_GETNEIGH;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = nl.NextSeq();
  request.body.ndm_family = AF_INET;
  if (::send(nl.Fd(), &request, request.header.nlmsg_len, 0) < 0) return false;
  static const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  std::vector<char> buffer(64 * 1024);
  // A dump ends with NLMSG_DONE; the number of reads is bounded all the same.
  for (int reads = 0; reads < 4096; ++reads) {
    const ssize_t n = ::recv(nl.Fd(), buffer.data(), buffer.size(), 0);
    if (n <= 0) return false;
    auto length = static_cast<unsigned>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(h, length); h = NLMSG_NEXT(h, length)) {
      if (h->nlmsg_seq != request.header.nlmsg_seq) continue;
      if (h->nlmsg_type == NLMSG_DONE) return true;
      if (h->nlmsg_type == NLMSG_ERROR) return false;
      if (h->nlmsg_type != RTM_NEWNEIGH) continue;
      const auto* nd = static_cast<const ndmsg*>(NLMSG_DATA(h));
      if (nd->ndm_family != AF_INET) continue;
      Entry entry;
      entry.state = nd->ndm_state;
      std::optional<std::uint32_t> address;
      int attributesLength = static_cast<int>(RTM_PAYLOAD(h));
      for (auto* a = RTM_RTA(nd); RTA_OK(a, attributesLength); a = RTA_NEXT(a, attributesLength)) {
        if (a->rta_type == NDA_DST && RTA_PAYLOAD(a) == sizeof(in_addr)) {
          in_addr addr{};
          std::memcpy(&addr, RTA_DATA(a), sizeof addr);
          address = ntohl(addr.s_addr);
        } else if (a->rta_type == NDA_LLADDR && RTA_PAYLOAD(a) == 6) {
          const auto* b = static_cast<const unsigned char*>(RTA_DATA(a));
          entry.mac = MacAddress(b[0], b[1], b[2], b[3], b[4], b[5]);
        } else if (a->rta_type == NDA_CACHEINFO && RTA_PAYLOAD(a) >= sizeof(nda_cacheinfo) && ticksPerSecond > 0) {
          nda_cacheinfo info{};
          std::memcpy(&info, RTA_DATA(a), sizeof info);
          entry.confirmedMsAgo = static_cast<int>(
              std::min<long long>(1LL * info.ndm_confirmed * 1000 / ticksPerSecond, std::numeric_limits<int>::max()));
        }
      }
      if (address) table[{static_cast<unsigned>(nd->ndm_ifindex), *address}] = entry;
    }
  }
  return false;
}

// The interfaces' names and flags by index, and which interface holds each of the computer's
// addresses.
struct Interfaces {
  std::map<unsigned, QString> names;
  std::map<unsigned, unsigned> flags;
  std::map<std::uint32_t, QString> holderOf;

  QString Name(unsigned index) const {
    const auto n = names.find(index);
    return n != names.end() ? n->second : QStringLiteral("interface %1").arg(index);
  }
};

Interfaces ReadInterfaces() {
  Interfaces result;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return result;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    const unsigned index = ::if_nametoindex(a->ifa_name);
    result.flags[index] = a->ifa_flags;
    result.names.emplace(index, QString::fromLocal8Bit(a->ifa_name));
    if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) {
      const auto* sa = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
      result.holderOf.emplace(ntohl(sa->sin_addr.s_addr), QString::fromLocal8Bit(a->ifa_name));
    }
  }
  ::freeifaddrs(list);
  return result;
}

ProbeVerdict Verdict(ProbeVerdict::Kind kind, Ipv4Address address, QString why) {
  return MakeVerdict(kind, address, std::move(why));
}

// An address that is to be asked on a link, and what became of it.
struct Pending {
  std::size_t index;  // in the verdicts
  unsigned ifIndex;
  bool send = true;  // false when the table already holds a fresh answer: nothing to ask
  bool decided = false;
};

// The verdict the neighbour table gives for one address now; nothing while it is still being
// asked and the wait is not over. `probingMs` is how long the probe has been running.
std::optional<ProbeVerdict> Judge(Ipv4Address address, const QString& on, const Entry* entry, int probingMs,
                                  bool timeUp) {
  using Kind = ProbeVerdict::Kind;
  const auto answered = [&](const QString& how) {
    ProbeVerdict v = Verdict(Kind::Answered, address, how.arg(Mac(*entry->mac), on));
    v.mac = entry->mac;
    if (entry->state & NUD_PERMANENT) return v;
    // The kernel counts in ticks of 10 ms: an answer within the probe's time is this probe's.
    const int ago = entry->confirmedMsAgo.value_or(0);
    v.heardMsAgo = ago <= probingMs + 10 ? 0 : ago;
    return v;
  };
  if (!entry) {
    if (!timeUp) return std::nullopt;
    return Verdict(Kind::Unchecked, address,
                   QStringLiteral("cannot be asked on %1: the system kept no entry for it").arg(on));
  }
  const std::uint16_t s = entry->state;
  if (s & NUD_NOARP) {
    return Verdict(Kind::Unchecked, address,
                   QStringLiteral("cannot be asked on %1: the link resolves no addresses").arg(on));
  }
  if (entry->mac && (s & (NUD_REACHABLE | NUD_PERMANENT | NUD_STALE | NUD_DELAY | NUD_PROBE))) {
    if (s & NUD_REACHABLE) return answered(QStringLiteral("is answered by %1 on %2"));
    if (s & NUD_PERMANENT)
      return answered(QStringLiteral("is held by %1 on %2 (a fixed entry of the neighbour table)"));
    // An earlier answer the kernel has not asked again about yet. It waits seconds before it
    // does (DELAY, then PROBE); in PROBE it is asking, and an answer or a failure may come.
    if ((s & NUD_PROBE) && !timeUp) return std::nullopt;
    return answered(QStringLiteral("was answered by %1 on %2, and the system has not asked again since"));
  }
  if (s & NUD_FAILED) {
    return Verdict(Kind::NoAnswer, address, QStringLiteral("is not answered on %1: the system gave up asking").arg(on));
  }
  if (!timeUp) return std::nullopt;  // INCOMPLETE: still asking
  return Verdict(Kind::NoAnswer, address, QStringLiteral("is not answered on %1 within %2 ms").arg(on).arg(probingMs));
}

class LinuxAddressProbe final : public AddressProbe {
 public:
  std::vector<ProbeVerdict> Probe(const std::vector<Ipv4Address>& addresses, int timeoutMs) override {
    return ProbeEachHostOnce(addresses,
                             [&](const std::vector<Ipv4Address>& hosts) { return ProbeHosts(hosts, timeoutMs); });
  }

 private:
  // Each a distinct host's address.
  static std::vector<ProbeVerdict> ProbeHosts(const std::vector<Ipv4Address>& addresses, int timeoutMs) {
    using Kind = ProbeVerdict::Kind;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::vector<ProbeVerdict> verdicts(addresses.size());
    Netlink nl;
    const Interfaces interfaces = ReadInterfaces();
    std::vector<Pending> pending;

    for (std::size_t i = 0; i < addresses.size(); ++i) {
      const Ipv4Address a = addresses[i];
      ProbeVerdict& v = verdicts[i];
      v.address = a;
      if (nl.Fd() < 0) {
        v = Verdict(Kind::Unchecked, a, QStringLiteral("cannot be asked: the routing table cannot be read"));
        continue;
      }
      const Route r = RouteTo(nl, a);
      if (r.error != 0) {
        v = Verdict(Kind::NotOnLink, a,
                    QStringLiteral("has no route from this computer (%1)").arg(SystemText(r.error)));
      } else if (r.type == RTN_LOCAL) {
        const auto holder = interfaces.holderOf.find(a.Number());
        v = Verdict(Kind::ThisComputer, a,
                    holder == interfaces.holderOf.end()
                        ? QStringLiteral("is this computer's own address")
                        : QStringLiteral("is this computer's own address (%1)").arg(holder->second));
      } else if (r.type == RTN_BROADCAST || r.type == RTN_MULTICAST) {
        v = Verdict(Kind::Unchecked, a,
                    QStringLiteral("is a %1 address on %2: no single host answers for it")
                        .arg(r.type == RTN_BROADCAST ? QStringLiteral("broadcast") : QStringLiteral("multicast"),
                             interfaces.Name(r.ifIndex)));
      } else if (r.type != RTN_UNICAST) {
        v = Verdict(Kind::NotOnLink, a, QStringLiteral("has no route from this computer"));
      } else if (r.gateway) {
        v = Verdict(Kind::NotOnLink, a,
                    QStringLiteral("is behind the gateway %1 (via %2): no host there can be asked")
                        .arg(Text(*r.gateway), interfaces.Name(r.ifIndex)));
      } else {
        const auto f = interfaces.flags.find(r.ifIndex);
        const unsigned flags = f == interfaces.flags.end() ? 0 : f->second;
        if (flags & (IFF_NOARP | IFF_LOOPBACK | IFF_POINTOPOINT)) {
          v = Verdict(
              Kind::Unchecked, a,
              QStringLiteral("cannot be asked on %1: the link resolves no addresses").arg(interfaces.Name(r.ifIndex)));
        } else if (!(flags & IFF_RUNNING)) {
          v = Verdict(Kind::Unchecked, a,
                      QStringLiteral("cannot be asked on %1: the link is down").arg(interfaces.Name(r.ifIndex)));
        } else {
          pending.push_back({i, r.ifIndex});
        }
      }
    }

    Table known;
    if (ReadTable(nl, known)) {
      for (Pending& p : pending) {
        const auto e = known.find({p.ifIndex, addresses[p.index].Number()});
        p.send = e == known.end() || !e->second.mac || !(e->second.state & (NUD_REACHABLE | NUD_PERMANENT));
      }
    }
    Send(addresses, verdicts, pending, interfaces);
    Watch(nl, addresses, verdicts, pending, interfaces, start, deadline);
    return verdicts;
  }

  // One empty datagram to each address the table has no fresh answer for. A socket's queue holds those that wait for
  // their address's resolution; when it is full, another socket takes the rest.
  static void Send(const std::vector<Ipv4Address>& addresses, std::vector<ProbeVerdict>& verdicts,
                   std::vector<Pending>& pending, const Interfaces& interfaces) {
    int s = -1;
    const auto open = [&] {
      if (s >= 0) ::close(s);
      s = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
      if (s < 0) return false;
      const int ttl = 1;  // on the link only, should anything route it further
      ::setsockopt(s, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
      return true;
    };
    for (Pending& p : pending) {
      if (!p.send) continue;
      const Ipv4Address a = addresses[p.index];
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = htonl(a.Number());
      to.sin_port = htons(kDiscardPort);
      int error = 0;
      for (int attempt = 0; attempt < 2; ++attempt) {
        if ((s < 0 || attempt > 0) && !open()) {
          error = errno;
          break;
        }
        if (::sendto(s, "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
          error = 0;
          break;
        }
        error = errno;
        if (error != EAGAIN && error != EWOULDBLOCK && error != ENOBUFS) break;
      }
      if (error != 0) {
        verdicts[p.index] =
            Verdict(ProbeVerdict::Kind::Unchecked, a,
                    QStringLiteral("cannot be asked on %1: %2").arg(interfaces.Name(p.ifIndex), SystemText(error)));
        p.decided = true;
      }
    }
    if (s >= 0) ::close(s);
  }

  // Reads the neighbour table until every address has its verdict or the time is up.
  static void Watch(Netlink& nl, const std::vector<Ipv4Address>& addresses, std::vector<ProbeVerdict>& verdicts,
                    std::vector<Pending>& pending, const Interfaces& interfaces, Clock::time_point start,
                    Clock::time_point deadline) {
    Table table;
    for (;;) {
      const bool timeUp = Clock::now() >= deadline;
      const int probingMs =
          static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
      const bool read = ReadTable(nl, table);
      bool open = false;
      for (Pending& p : pending) {
        if (p.decided) continue;
        const Ipv4Address a = addresses[p.index];
        if (!read) {
          if (!timeUp) {
            open = true;
            continue;
          }
          verdicts[p.index] = Verdict(ProbeVerdict::Kind::Unchecked, a,
                                      QStringLiteral("cannot be asked: the neighbour table cannot be read"));
          p.decided = true;
          continue;
        }
        const auto e = table.find({p.ifIndex, a.Number()});
        auto v = Judge(a, interfaces.Name(p.ifIndex), e == table.end() ? nullptr : &e->second, probingMs, timeUp);
        if (v) {
          verdicts[p.index] = std::move(*v);
          p.decided = true;
        } else {
          open = true;
        }
      }
      if (!open || timeUp) return;
      std::this_thread::sleep_until(std::min(deadline, Clock::now() + std::chrono::milliseconds(10)));
    }
  }
};

}  // namespace

std::unique_ptr<AddressProbe> SystemAddressProbe() { return std::make_unique<LinuxAddressProbe>(); }

}  // namespace dorix
