#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Errors.h"
#include "platform/Socket.h"
#include "protocol/Ipv4.h"

namespace dorix::net {
namespace {

[[noreturn]] void ThrowSocketError(int number) { throw SocketError(number, std::strerror(number)); }

sockaddr_in ToSockaddr(Ipv4Address ip, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(ip.Number());
  sa.sin_port = htons(port);
  return sa;
}

}  // namespace

Handle OpenUdp() {
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (s < 0) throw EndpointError("Cannot allocate socket.");
  return s;
}

namespace {

// Whether ip is this computer's: a socket binds to it only then, with the system's own error
// otherwise (an address gone with its adapter: "Cannot assign requested address").
void CheckLocal(Ipv4Address ip) {
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (probe < 0) throw EndpointError("Cannot allocate socket.");
  const sockaddr_in sa = ToSockaddr(ip, 0);
  const int rc = ::bind(probe, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  const int error = errno;
  ::close(probe);
  if (rc != 0) ThrowSocketError(error);
}

// The interface that holds ip, or else the one whose network holds it (127.0.0.2 is lo's);
// 0 when none does, and the system then picks it by the source address.
unsigned InterfaceOf(Ipv4Address ip) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) ThrowSocketError(errno);
  unsigned exact = 0, network = 0;
  for (const ifaddrs* a = list; a && !exact; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_netmask) continue;
    const Ipv4Address address(ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr));
    const Ipv4Address mask(ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr));
    if (address == ip) {
      exact = ::if_nametoindex(a->ifa_name);
    } else if (network == 0 && Ipv4Network(address, mask).Contains(ip)) {
      network = ::if_nametoindex(a->ifa_name);
    }
  }
  ::freeifaddrs(list);
  return exact ? exact : network;
}

}  // namespace

bool IsPortTaken(int systemError) { return systemError == EADDRINUSE; }

Local SourceFor(Ipv4Address local, unsigned ifIndex) {
  Local source{local, ifIndex};
  if (!local.IsUnspecified()) {
    CheckLocal(local);
    if (ifIndex == 0) source.ifIndex = InterfaceOf(local);
  }
  return source;
}

Bound BindForRequests(Handle s, Ipv4Address local, std::uint16_t port, unsigned ifIndex) {
  const Local source = SourceFor(local, ifIndex);
  if (source.ifIndex != 0) {
    // Tied to its interface, the socket hears only what comes in there, and another socket of
    // ours may bind the same port on another interface; no other program can share it.
    char name[IF_NAMESIZE] = {};
    if (!::if_indextoname(source.ifIndex, name)) ThrowSocketError(errno);
    // Kernels before 5.7 allow it only with a right: then the socket stays untied, and a second
    // one finds the port taken and takes another (devices answer to whichever port asked).
    if (::setsockopt(s, SOL_SOCKET, SO_BINDTODEVICE, name, static_cast<socklen_t>(std::strlen(name) + 1)) != 0 &&
        errno != EPERM) {
      ThrowSocketError(errno);
    }
  }
  // Every local address: answers that a device broadcasts reach only such a socket.
  const sockaddr_in sa = ToSockaddr(Ipv4Address(), port);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    if (IsPortTaken(errno)) throw PortInUseError();
    ThrowSocketError(errno);
  }
  // Each datagram then tells on which interface and address it came in.
  const int on = 1;
  if (::setsockopt(s, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) ThrowSocketError(errno);
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len) != 0) ThrowSocketError(errno);
  return {source, ntohs(bound.sin_port)};
}

void SetBroadcast(Handle s, bool on) {
  const int v = on ? 1 : 0;
  if (::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) != 0) ThrowSocketError(errno);
}

void SetReceiveBuffer(Handle s, int bytes, bool beyondLimit) {
  // Beyond the system's limit only with the right to raise it; otherwise as much as allowed.
  if (!beyondLimit || ::setsockopt(s, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0) {
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
}

int ReceiveBuffer(Handle s) {
  int bytes = 0;
  socklen_t len = sizeof bytes;
  if (::getsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, &len) != 0) ThrowSocketError(errno);
  return bytes;
}

void SetSendBuffer(Handle s, int bytes) {
  if (::setsockopt(s, SOL_SOCKET, SO_SNDBUFFORCE, &bytes, sizeof bytes) != 0) {
    ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
  }
}

void SetNonBlocking(Handle s) {
  const int flags = ::fcntl(s, F_GETFL, 0);
  if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) ThrowSocketError(errno);
}

void SendTo(Handle s, const Local& from, Address to, std::span<const std::uint8_t> bytes) {
  sockaddr_in sa = ToSockaddr(to.ip, to.port);
  iovec iov{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
  msghdr m{};
  m.msg_name = &sa;
  m.msg_namelen = sizeof sa;
  m.msg_iov = &iov;
  m.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  if (!from.ip.IsUnspecified() || from.ifIndex != 0) {
    // Leave from this address and its interface, as a socket bound to it would; a broadcast
    // then goes out on that interface only.
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = static_cast<int>(from.ifIndex);
    info.ipi_spec_dst.s_addr = htonl(from.ip.Number());
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
  }
  ssize_t sent;
  // A full queue gets a moment to drain, once; beyond that the caller decides how long to wait.
  for (int attempt = 0;; ++attempt) {
    do {
      sent = ::sendmsg(s, &m, 0);
    } while (sent < 0 && errno == EINTR);
    if (sent >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) || attempt == 1) break;
    pollfd writable{s, POLLOUT, 0};
    ::poll(&writable, 1, 10);
  }
  if (sent < 0) {
    const int e = errno;
    if (e == EAGAIN || e == EWOULDBLOCK || e == ENOBUFS) throw SendQueueFull(e, std::strerror(e));
    ThrowSocketError(e);
  }
}

std::optional<Received> ReceiveFrom(Handle s, std::span<std::uint8_t> buf) {
  Received received;
  sockaddr_in sa{};
  iovec iov{buf.data(), buf.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo)) + 64];
  msghdr m{};
  m.msg_name = &sa;
  m.msg_namelen = sizeof sa;
  m.msg_iov = &iov;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = ::recvmsg(s, &m, MSG_TRUNC);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
    ThrowSocketError(errno);
  }
  received.length = static_cast<std::size_t>(n);
  received.from = {Ipv4Address(ntohl(sa.sin_addr.s_addr)), ntohs(sa.sin_port)};
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      // ipi_spec_dst: the local address of the interface it came in on, also for a broadcast.
      received.local = {Ipv4Address(ntohl(info.ipi_spec_dst.s_addr)), static_cast<unsigned>(info.ipi_ifindex)};
      received.to = Ipv4Address(ntohl(info.ipi_addr.s_addr));
    }
  }
  return received;
}

std::size_t ReceiveMany(Handle s, std::span<const std::span<std::uint8_t>> slots, std::span<Received> out) {
  constexpr std::size_t kMost = 64;
  const std::size_t count = std::min({slots.size(), out.size(), kMost});
  if (count == 0) return 0;
  mmsghdr messages[kMost] = {};
  iovec iov[kMost];
  sockaddr_in from[kMost];
  struct Control {
    alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(in_pktinfo)) + 64];
  } control[kMost];
  for (std::size_t i = 0; i < count; ++i) {
    iov[i] = {slots[i].data(), slots[i].size()};
    msghdr& m = messages[i].msg_hdr;
    m.msg_name = &from[i];
    m.msg_namelen = sizeof from[i];
    m.msg_iov = &iov[i];
    m.msg_iovlen = 1;
    m.msg_control = control[i].bytes;
    m.msg_controllen = sizeof control[i].bytes;
  }
  int n;
  do {
    n = ::recvmmsg(s, messages, static_cast<unsigned>(count), MSG_TRUNC | MSG_DONTWAIT, nullptr);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    ThrowSocketError(errno);
  }
  for (int i = 0; i < n; ++i) {
    Received& r = out[static_cast<std::size_t>(i)];
    r = Received{};
    msghdr& m = messages[i].msg_hdr;
    r.length = messages[i].msg_len;
    r.from = {Ipv4Address(ntohl(from[i].sin_addr.s_addr)), ntohs(from[i].sin_port)};
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
        in_pktinfo info;
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        r.local = {Ipv4Address(ntohl(info.ipi_spec_dst.s_addr)), static_cast<unsigned>(info.ipi_ifindex)};
        r.to = Ipv4Address(ntohl(info.ipi_addr.s_addr));
      }
    }
  }
  return static_cast<std::size_t>(n);
}

void Close(Handle s) {
  if (s != kNoSocket) ::close(s);
}

Waker::Waker() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) ThrowSocketError(errno);
  read_ = fds[0];
  write_ = fds[1];
}

Waker::~Waker() {
  ::close(read_);
  ::close(write_);
}

void Waker::Wake() {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(write_, &b, 1);  // a full pipe is awake already
}

void Waker::Reset() {
  char buf[64];
  while (::read(read_, buf, sizeof buf) > 0) {
  }
}

Readiness WaitReadable(const std::vector<Handle>& sockets, const Waker& waker, int timeoutMs) {
  std::vector<pollfd> fds;
  fds.reserve(sockets.size() + 1);
  for (const Handle s : sockets) fds.push_back({s, POLLIN, 0});
  fds.push_back({waker.ReadSide(), POLLIN, 0});
  Readiness ready;
  if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return ready;
  ready.woken = (fds.back().revents & POLLIN) != 0;
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    if (fds[i].revents & (POLLIN | POLLERR)) ready.sockets.push_back(i);
  }
  return ready;
}

}  // namespace dorix::net
