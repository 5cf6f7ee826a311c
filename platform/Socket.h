// The few datagram-socket operations the UDP endpoint needs, one implementation per OS.
// Failures throw the endpoint's errors (platform/Errors.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dorix::net {

#ifdef _WIN32
using Handle = std::uintptr_t;
#else
using Handle = int;
#endif
inline constexpr Handle kNoSocket = static_cast<Handle>(-1);

struct Address {
  std::uint32_t ip = 0;  // host byte order
  std::uint16_t port = 0;
};

std::string ToText(std::uint32_t ip);

// Four decimal numbers 0 to 255 joined by "." (leading zeros read as decimal, "010" is 10).
bool ParseDottedQuad(const std::string& text, std::uint32_t& ip);

// A dotted quad of four decimal numbers 0 to 255 (leading zeros read as decimal) is taken as
// it stands; any other text is looked up as an IPv4 host name.
std::uint32_t ResolveHost(const std::string& host);

Handle OpenUdp();                                 // "Cannot allocate socket."
void Bind(Handle s, const std::string& ip, std::uint16_t port);
Address LocalAddress(Handle s);
void SetBroadcast(Handle s, bool on);
void SetReceiveBuffer(Handle s, int bytes);       // best effort
void SetNonBlocking(Handle s);
void SendTo(Handle s, Address to, std::span<const std::uint8_t> bytes);
// One datagram into buf; false when none is waiting. Its full length goes to length, even
// where buf was too small.
bool ReceiveFrom(Handle s, std::span<std::uint8_t> buf, std::size_t& length, Address& from);
void Close(Handle s);

// Lets another thread end a wait at once.
class Waker {
 public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;
  void Wake();
  void Reset();
  Handle ReadSide() const { return read_; }

 private:
  Handle read_ = kNoSocket;
  Handle write_ = kNoSocket;
};

// Waits up to timeoutMs until one of the sockets has a datagram or the waker fires; returns the
// indexes of the ready sockets (empty on timeout or wake-up).
std::vector<std::size_t> WaitReadable(const std::vector<Handle>& sockets, const Waker& waker, int timeoutMs);

}  // namespace dorix::net
