// The few datagram-socket operations the UDP endpoint needs, one implementation per OS.
// Failures throw the endpoint's errors (platform/Errors.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Ipv4.h"

namespace dorix::net {

#ifdef _WIN32
using Handle = std::uintptr_t;
#else
using Handle = int;
#endif
inline constexpr Handle kNoSocket = static_cast<Handle>(-1);

struct Address {
  Ipv4Address ip;
  std::uint16_t port = 0;
};

// The computer's side of a datagram: the local address and its interface (0 where the system
// does not say).
struct Local {
  Ipv4Address ip;
  unsigned ifIndex = 0;

  bool operator==(const Local&) const = default;
};

Handle OpenUdp();  // "Cannot allocate socket."

// Binds s for requests that leave from `local` (0: every local address) on `port` (0: the
// system chooses), so that answers sent back to it by unicast or by broadcast are received.
// Gives the local side to name in SendTo, and the port actually bound.
//   POSIX: a socket bound to one address never receives broadcasts, so s is bound to every
//   local address, tied to the address's interface when it has one (the same port is then free
//   for a socket on each interface), and each send names its source address and interface
//   (IP_PKTINFO).
//   Windows: s is bound to `local` itself, which also receives its interface's broadcasts.
// An address the computer no longer has fails as a bind to it would (Cannot assign requested
// address); a port another program holds gives PortInUseError.
struct Bound {
  Local source;
  std::uint16_t port = 0;
};
// `ifIndex`, where known (not 0), is the interface the requests leave by: two interfaces may
// have the same address.
Bound BindForRequests(Handle s, Ipv4Address local, std::uint16_t port, unsigned ifIndex = 0);

// The sockets of places (local addresses) that request at once. POSIX: one socket per interface,
// tied to it, so that every interface has its own send queue (requests waiting for an address
// resolution that never comes do not hold up the others) while all bind the same port. Windows:
// one socket per local address, bound to it.
#ifdef _WIN32
inline constexpr bool kSocketPerInterface = false;
#else
inline constexpr bool kSocketPerInterface = true;
#endif
// POSIX: the source to name in SendTo for requests from `local` (0: the system picks) by
// `ifIndex` (0: the interface that holds it), checked as a bind to it would be. Windows: only
// a socket's binding decides, and this gives `local` unchecked.
Local SourceFor(Ipv4Address local, unsigned ifIndex);

// Whether a bind's error means the port is another's, so that another port would do.
bool IsPortTaken(int systemError);

void SetBroadcast(Handle s, bool on);
// Best effort: as much as the system allows, and beyond its limit where `beyondLimit` and the
// program has the right to pass it (POSIX; Windows has no such limit).
void SetReceiveBuffer(Handle s, int bytes, bool beyondLimit = true);
// The queue the kernel keeps for s, as it reports it (Linux counts its bookkeeping in: twice
// what was asked).
int ReceiveBuffer(Handle s);
void SetSendBuffer(Handle s, int bytes);  // best effort
void SetNonBlocking(Handle s);
// POSIX: from names the source address and interface when either is set (an address of 0
// lets the system pick the interface's own). Windows: the socket's binding decides.
void SendTo(Handle s, const Local& from, Address to, std::span<const std::uint8_t> bytes);

struct Received {
  std::size_t length = 0;  // the datagram's full length, even where the buffer was too small
  Address from;
  Local local;     // where it came in; POSIX only, zeros on Windows
  Ipv4Address to;  // the address it was sent to (255.255.255.255 for a broadcast); POSIX only
};
// One datagram into buf; nothing when none is waiting.
std::optional<Received> ReceiveFrom(Handle s, std::span<std::uint8_t> buf);
// As many datagrams as are waiting, up to one per slot, slots[i] taking the i-th and out[i]
// saying what it was: a burst is read in few calls (POSIX: recvmmsg). Gives how many; 0 when
// none is waiting. out must have a place per slot.
std::size_t ReceiveMany(Handle s, std::span<const std::span<std::uint8_t>> slots, std::span<Received> out);
void Close(Handle s);

// Lets another thread end a wait at once.
class Waker {
 public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;
  void Wake();
  // Drains every wake-up waiting.
  void Reset();
  Handle ReadSide() const { return read_; }
  // Windows: the loopback port the waker's socket is bound and connected to (0 elsewhere).
  std::uint16_t Port() const { return port_; }

 private:
  Handle read_ = kNoSocket;
  Handle write_ = kNoSocket;
  std::uint16_t port_ = 0;  // Windows: the loopback port it sends itself a byte on
};

// Waits up to timeoutMs until one of the sockets has a datagram or the waker fires. The ready
// sockets are given whether or not the waker fired too, so that a wake-up never hides them.
struct Readiness {
  std::vector<std::size_t> sockets;  // indexes of the ready sockets
  bool woken = false;
};
Readiness WaitReadable(const std::vector<Handle>& sockets, const Waker& waker, int timeoutMs);

}  // namespace dorix::net
