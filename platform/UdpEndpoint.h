// What the search run, the address change and the window need of the UDP endpoint; tests put
// a fake in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/Socket.h"
#include "protocol/Ipv4.h"

namespace dorix {

// Who sent a datagram, and where on this computer it came in.
struct Peer {
  Ipv4Address ip;
  std::uint16_t port = 0;
  // The local address and interface it came in on. Where the system does not say (Windows),
  // the address the endpoint is bound to, and interface 0.
  net::Local local;
  // Sent to this computer's own address, not by broadcast. False where the system does not
  // say (Windows).
  bool unicast = false;
};

// A local address requests leave from, and its interface (0: the one that holds the address).
// Two interfaces may have the same address.
struct SendPlace {
  Ipv4Address ip;  // 0.0.0.0: every local address, the system picks
  unsigned ifIndex = 0;
};

class UdpEndpoint {
 public:
  using DatagramHandler = std::function<void(std::span<const std::uint8_t> datagram, const Peer& from)>;

  virtual ~UdpEndpoint() = default;
  virtual bool IsOpen() const = 0;
  // Opening binds every stored place on the kept port; answers to each are collected until
  // the close. A place that cannot be had (an address the computer no longer has) stays shut,
  // and PlaceError says why; the open fails, with the first place's error, only when no place
  // could be had. Does nothing when the endpoint is open already.
  virtual void Open() = 0;
  // Returns only when no datagram handler runs any more.
  virtual void Close() = 0;
  // Only stored: take effect at the next open. One place (every local address) at the start.
  virtual void SetPlaces(std::vector<SendPlace> places) = 0;
  // Why a place was not opened at the last open; empty when it was.
  virtual std::string PlaceError(std::size_t place) const = 0;
  // To one host, from a place opened.
  virtual void SendFrom(std::size_t place, Ipv4Address to, std::uint16_t port, std::span<const std::uint8_t> bytes) = 0;
  // To 255.255.255.255, leaving by that place's interface only.
  virtual void BroadcastFrom(std::size_t place, std::span<const std::uint8_t> bytes, std::uint16_t port) = 0;
  // Called for every datagram received while open. Set it while closed.
  virtual void SetDatagramHandler(DatagramHandler handler) = 0;
  // True (from the start): the handler runs on the receiving thread. False: each datagram is
  // handed to the thread that closes the endpoint, which runs the waiting ones as it closes.
  virtual void SetThreadedEvent(bool threaded) = 0;

  // One place only.
  void SetBindingIP(Ipv4Address ip) { SetPlaces({SendPlace{ip, 0}}); }
  void Send(Ipv4Address to, std::uint16_t port, std::span<const std::uint8_t> bytes) { SendFrom(0, to, port, bytes); }
  void Broadcast(std::span<const std::uint8_t> bytes, std::uint16_t port) { BroadcastFrom(0, bytes, port); }
};

}  // namespace dorix
