#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Errors.h"
#include "platform/Socket.h"

namespace dorix::net {
namespace {

[[noreturn]] void ThrowSocketError(int number) { throw EIdSocketError(number, std::strerror(number)); }

sockaddr_in ToSockaddr(std::uint32_t ip, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(ip);
  sa.sin_port = htons(port);
  return sa;
}

}  // namespace

std::uint32_t ResolveHost(const std::string& host) {
  std::uint32_t ip = 0;
  if (ParseDottedQuad(host, ip)) return ip;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    throw EIdSocketError(rc == EAI_SYSTEM ? errno : rc, gai_strerror(rc));
  }
  ip = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(found);
  return ip;
}

Handle OpenUdp() {
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (s < 0) throw EIdException("Cannot allocate socket.");
  return s;
}

void Bind(Handle s, const std::string& ip, std::uint16_t port) {
  const std::uint32_t addr = ip.empty() ? 0 : ResolveHost(ip);  // empty: all local addresses
  const sockaddr_in sa = ToSockaddr(addr, port);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    if (errno == EADDRINUSE) throw EIdCouldNotBindSocket();
    ThrowSocketError(errno);
  }
}

Address LocalAddress(Handle s) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0) ThrowSocketError(errno);
  return {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

void SetBroadcast(Handle s, bool on) {
  const int v = on ? 1 : 0;
  if (::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) != 0) ThrowSocketError(errno);
}

void SetReceiveBuffer(Handle s, int bytes) {
  // Beyond the system's limit only with the right to raise it; otherwise as much as allowed.
  if (::setsockopt(s, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0) {
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
}

void SetNonBlocking(Handle s) {
  const int flags = ::fcntl(s, F_GETFL, 0);
  if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) ThrowSocketError(errno);
}

void SendTo(Handle s, Address to, std::span<const std::uint8_t> bytes) {
  const sockaddr_in sa = ToSockaddr(to.ip, to.port);
  ssize_t sent;
  do {
    sent = ::sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) ThrowSocketError(errno);
}

bool ReceiveFrom(Handle s, std::span<std::uint8_t> buf, std::size_t& length, Address& from) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  ssize_t n;
  do {
    n = ::recvfrom(s, buf.data(), buf.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &len);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
    ThrowSocketError(errno);
  }
  length = static_cast<std::size_t>(n);
  from = {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
  return true;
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

std::vector<std::size_t> WaitReadable(const std::vector<Handle>& sockets, const Waker& waker, int timeoutMs) {
  std::vector<pollfd> fds;
  fds.reserve(sockets.size() + 1);
  for (const Handle s : sockets) fds.push_back({s, POLLIN, 0});
  fds.push_back({waker.ReadSide(), POLLIN, 0});
  std::vector<std::size_t> ready;
  const int rc = ::poll(fds.data(), fds.size(), timeoutMs);
  if (rc <= 0 || (fds.back().revents & POLLIN)) return ready;
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    if (fds[i].revents & (POLLIN | POLLERR)) ready.push_back(i);
  }
  return ready;
}

}  // namespace dorix::net
