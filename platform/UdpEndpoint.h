// What the search run, the address change and the window need of the UDP endpoint; tests put
// a fake in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/Socket.h"

namespace dorix {

// Who sent a datagram, and where on this computer it came in.
struct Peer {
  std::string ip;
  std::uint16_t port = 0;
  // The local address and interface it came in on. Where the system does not say (Windows),
  // the address the endpoint is bound to, and interface 0.
  net::Local local;
  // Sent to this computer's own address, not by broadcast. False where the system does not
  // say (Windows).
  bool unicast = false;
};

class UdpEndpoint {
 public:
  using DatagramHandler = std::function<void(std::span<const std::uint8_t> datagram, const Peer& from)>;

  virtual ~UdpEndpoint() = default;
  virtual bool IsOpen() const = 0;
  // Opening binds the first binding's stored address and kept port. Either does nothing when
  // the endpoint is already so.
  virtual void Open() = 0;
  // Returns only when no datagram handler runs any more.
  virtual void Close() = 0;
  // Only stored: take effect at the next open. The interface (0: found from the address) is the
  // one the requests leave by.
  virtual void SetBindingIP(const std::string& ip) = 0;
  virtual void SetBindingInterface(unsigned ifIndex) = 0;
  // To one host, given as a number: no text reaches a resolver.
  virtual void Send(std::uint32_t ip, std::uint16_t port, std::span<const std::uint8_t> bytes) = 0;
  virtual void Broadcast(std::span<const std::uint8_t> bytes, std::uint16_t port) = 0;
  // Called for every datagram received while open. Set it while closed.
  virtual void SetDatagramHandler(DatagramHandler handler) = 0;
  // True (from the start): the handler runs on the receiving thread. False: each datagram is
  // handed to the thread that closes the endpoint, which runs the waiting ones as it closes.
  virtual void SetThreadedEvent(bool threaded) = 0;
};

}  // namespace dorix
