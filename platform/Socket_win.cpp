// Winsock behind the same interface as the POSIX sockets.
#include <winsock2.h>
#include <ws2tcpip.h>

#ifndef SIO_UDP_CONNRESET  // from mstcpip.h, which not every toolchain has
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

#include <mutex>
#include <string>

#include "platform/Errors.h"
#include "platform/Socket.h"

namespace dorix::net {
namespace {

void StartWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw EndpointError("Cannot allocate socket.");
  });
}

// Windows' own words for the errors a pass meets, for where the system has none (Wine).
const char* KnownText(int number) {
  switch (number) {
    case WSAEADDRINUSE:
      return "Only one usage of each socket address (protocol/network address/port) is normally permitted.";
    case WSAEADDRNOTAVAIL: return "The requested address is not valid in its context.";
    case WSAENETDOWN: return "A socket operation encountered a dead network.";
    case WSAENETUNREACH: return "A socket operation was attempted to an unreachable network.";
    case WSAEHOSTUNREACH: return "A socket operation was attempted to an unreachable host.";
    case WSAEACCES: return "An attempt was made to access a socket in a way forbidden by its access permissions.";
    default: return "";
  }
}

// The system's text in the user's language, as UTF-8 like every message of the program (the
// ANSI form would be in the code page, garbled once read as UTF-8 on a non-English Windows).
std::string SystemText(int number) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 static_cast<DWORD>(number), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string s;
  if (text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n > 1) {
      s.resize(static_cast<std::size_t>(n));
      WideCharToMultiByte(CP_UTF8, 0, text, -1, s.data(), n, nullptr, nullptr);
      s.resize(static_cast<std::size_t>(n - 1));  // without the final NUL
    }
  }
  LocalFree(text);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s.empty() ? KnownText(number) : s;
}

[[noreturn]] void ThrowSocketError(int number) { throw SocketError(number, SystemText(number)); }

SOCKET S(Handle h) { return static_cast<SOCKET>(h); }

sockaddr_in ToSockaddr(Ipv4Address ip, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(ip.Number());
  sa.sin_port = htons(port);
  return sa;
}

}  // namespace

Handle OpenUdp() {
  StartWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) throw EndpointError("Cannot allocate socket.");
  // A port taken by another program must fail to bind, not be shared.
  BOOL exclusive = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  // An ICMP "port unreachable" for an earlier send must not end the next receive.
  BOOL reportReset = FALSE;
  DWORD ignored = 0;
  ::WSAIoctl(s, SIO_UDP_CONNRESET, &reportReset, sizeof reportReset, nullptr, 0, &ignored, nullptr, nullptr);
  return static_cast<Handle>(s);
}

Local SourceFor(Ipv4Address local, unsigned) { return {local, 0}; }

// WSAEACCES: a port in a range Windows keeps for itself (Hyper-V, say), or one another program
// holds exclusively. Either way another port does.
bool IsPortTaken(int systemError) { return systemError == WSAEADDRINUSE || systemError == WSAEACCES; }

Bound BindForRequests(Handle s, Ipv4Address local, std::uint16_t port, unsigned) {
  // Bound to the address itself: requests leave from it, and the interface's broadcasts
  // still reach the socket.
  const sockaddr_in sa = ToSockaddr(local, port);
  if (::bind(S(s), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    const int e = WSAGetLastError();
    if (IsPortTaken(e)) throw PortInUseError();
    ThrowSocketError(e);
  }
  sockaddr_in bound{};
  int len = sizeof bound;
  if (::getsockname(S(s), reinterpret_cast<sockaddr*>(&bound), &len) != 0) ThrowSocketError(WSAGetLastError());
  return {{Ipv4Address(ntohl(bound.sin_addr.s_addr)), 0}, ntohs(bound.sin_port)};
}

void SetBroadcast(Handle s, bool on) {
  const BOOL v = on ? TRUE : FALSE;
  if (::setsockopt(S(s), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&v), sizeof v) != 0) {
    ThrowSocketError(WSAGetLastError());
  }
}

void SetReceiveBuffer(Handle s, int bytes, bool) {
  ::setsockopt(S(s), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

int ReceiveBuffer(Handle s) {
  int bytes = 0;
  int len = sizeof bytes;
  if (::getsockopt(S(s), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&bytes), &len) != 0) {
    ThrowSocketError(WSAGetLastError());
  }
  return bytes;
}

void SetSendBuffer(Handle s, int bytes) {
  ::setsockopt(S(s), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

void SetNonBlocking(Handle s) {
  u_long on = 1;
  if (::ioctlsocket(S(s), FIONBIO, &on) != 0) ThrowSocketError(WSAGetLastError());
}

void SendTo(Handle s, const Local&, Address to, std::span<const std::uint8_t> bytes) {
  const sockaddr_in sa = ToSockaddr(to.ip, to.port);
  // A full queue gets a moment to drain, once; beyond that the caller decides how long to wait.
  for (int attempt = 0;; ++attempt) {
    if (::sendto(S(s), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
                 reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != SOCKET_ERROR) {
      return;
    }
    const int e = WSAGetLastError();
    if (e != WSAEWOULDBLOCK && e != WSAENOBUFS) ThrowSocketError(e);
    if (attempt == 1) throw SendQueueFull(e, SystemText(e));
    fd_set set;
    FD_ZERO(&set);
    FD_SET(S(s), &set);
    timeval tv{0, 10000};
    ::select(0, nullptr, &set, nullptr, &tv);
  }
}

std::optional<Received> ReceiveFrom(Handle s, std::span<std::uint8_t> buf) {
  Received received;
  sockaddr_in sa{};
  int len = sizeof sa;
  const int n = ::recvfrom(S(s), reinterpret_cast<char*>(buf.data()), static_cast<int>(buf.size()), 0,
                           reinterpret_cast<sockaddr*>(&sa), &len);
  if (n == SOCKET_ERROR) {
    const int e = WSAGetLastError();
    if (e == WSAEWOULDBLOCK) return std::nullopt;
    if (e == WSAEMSGSIZE) {  // cut to the buffer, as on POSIX
      received.length = buf.size();
      received.from = {Ipv4Address(ntohl(sa.sin_addr.s_addr)), ntohs(sa.sin_port)};
      return received;
    }
    ThrowSocketError(e);
  }
  received.length = static_cast<std::size_t>(n);
  received.from = {Ipv4Address(ntohl(sa.sin_addr.s_addr)), ntohs(sa.sin_port)};
  return received;
}

std::size_t ReceiveMany(Handle s, std::span<const std::span<std::uint8_t>> slots, std::span<Received> out) {
  std::size_t n = 0;
  for (; n < slots.size() && n < out.size(); ++n) {
    const auto r = ReceiveFrom(s, slots[n]);
    if (!r) break;
    out[n] = *r;
  }
  return n;
}

void Close(Handle s) {
  if (s != kNoSocket) ::closesocket(S(s));
}

// select() waits on sockets only: the waker is a loopback socket that sends to itself. It is
// connected to itself, so a datagram from any other program is dropped by the system and can
// never keep it readable.
Waker::Waker() {
  read_ = OpenUdp();
  port_ = BindForRequests(read_, Ipv4Address(127, 0, 0, 1), 0).port;
  const sockaddr_in self = ToSockaddr(Ipv4Address(127, 0, 0, 1), port_);
  if (::connect(S(read_), reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0) {
    const int e = WSAGetLastError();
    Close(read_);
    ThrowSocketError(e);
  }
  SetNonBlocking(read_);
  write_ = read_;
}

Waker::~Waker() { Close(read_); }

void Waker::Wake() {
  const char b = 1;
  ::send(S(write_), &b, 1, 0);  // a full queue is awake already
}

void Waker::Reset() {
  std::uint8_t buf[16];
  try {
    while (ReceiveFrom(read_, buf)) {
    }
  } catch (...) {
  }
}

Readiness WaitReadable(const std::vector<Handle>& sockets, const Waker& waker, int timeoutMs) {
  fd_set set;
  FD_ZERO(&set);
  for (const Handle s : sockets) FD_SET(S(s), &set);
  FD_SET(S(waker.ReadSide()), &set);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  Readiness ready;
  if (::select(0, &set, nullptr, nullptr, &tv) <= 0) return ready;
  ready.woken = FD_ISSET(S(waker.ReadSide()), &set) != 0;
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    if (FD_ISSET(S(sockets[i]), &set)) ready.sockets.push_back(i);
  }
  return ready;
}

}  // namespace dorix::net
