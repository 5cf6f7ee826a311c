// A plain UDP socket for talking to the endpoint under test.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorix::test {

// The test's own socket code, for both systems: the program's socket layer is what is tested.
class TestSocket {
 public:
#ifdef _WIN32
  using Fd = SOCKET;
#else
  using Fd = int;
#endif

  // Port 0 lets the system pick a free port, which Port() then reports. A failed bind does not
  // throw; it only shows in Bound(), so check that before relying on the address.
  explicit TestSocket(const std::string& ip = "127.0.0.1", std::uint16_t port = 0) {
#ifdef _WIN32
    // Winsock counts its startups, so each socket makes its own and the destructor's WSACleanup
    // pairs with it.
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
#endif
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa = Addr(ip, port);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    // Room for a burst of sends to queue; the system may grant less than asked.
    const int big = 8 * 1024 * 1024;
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&big), sizeof big);
  }
  ~TestSocket() {
#ifdef _WIN32
    ::closesocket(fd_);
    ::WSACleanup();
#else
    ::close(fd_);
#endif
  }
  // A copy would close the same descriptor a second time.
  TestSocket(const TestSocket&) = delete;
  TestSocket& operator=(const TestSocket&) = delete;

  bool Bound() const { return bound_; }
  std::uint16_t Port() const {
    // Asked of the system because a socket bound to port 0 learns its number only there.
    sockaddr_in sa{};
    Length len = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
  }
  // True when the system took the whole datagram, which does not mean that it arrived.
  bool SendTo(const std::string& ip, std::uint16_t port, const std::vector<std::uint8_t>& bytes) {
    sockaddr_in sa = Addr(ip, port);
    return ::sendto(fd_, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
                    reinterpret_cast<sockaddr*>(&sa), sizeof sa) == static_cast<int>(bytes.size());
  }
  struct Received {
    std::vector<std::uint8_t> bytes;
    std::string fromIp;
    std::uint16_t fromPort = 0;
  };
  // Takes one datagram, waiting at most timeoutMs; nothing on timeout or error. An empty datagram
  // still counts as received, with empty bytes.
  std::optional<Received> Receive(int timeoutMs = 2000) {
#ifdef _WIN32
    WSAPOLLFD p{fd_, POLLRDNORM, 0};
    if (::WSAPoll(&p, 1, timeoutMs) <= 0) return std::nullopt;
#else
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
#endif
    Received r;
    // Larger than any UDP payload over IPv4 (65507 bytes), so no datagram is cut short; shrunk to
    // the received length below.
    r.bytes.resize(65536);
    sockaddr_in from{};
    Length len = sizeof from;
    const int n =
        static_cast<int>(::recvfrom(fd_, reinterpret_cast<char*>(r.bytes.data()), static_cast<int>(r.bytes.size()), 0,
                                    reinterpret_cast<sockaddr*>(&from), &len));
    if (n < 0) return std::nullopt;
    r.bytes.resize(static_cast<std::size_t>(n));
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    r.fromIp = ip;
    r.fromPort = ntohs(from.sin_port);
    return r;
  }

 private:
  // Takes a dotted IPv4 address, not a host name, and a port in host byte order.
  static sockaddr_in Addr(const std::string& ip, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, ip.c_str(), &sa.sin_addr);
    return sa;
  }
#ifdef _WIN32
  using Length = int;
#else
  using Length = socklen_t;
#endif
  Fd fd_;
  bool bound_ = false;
};

}  // namespace dorix::test
