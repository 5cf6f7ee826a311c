// What the search run and the address change need of the UDP endpoint; tests put a fake in its place.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dorix {

class UdpEndpoint {
 public:
  virtual ~UdpEndpoint() = default;
  virtual bool Active() const = 0;
  // Opening binds the first binding's stored address and kept port; closing returns only when
  // no datagram handler runs any more.
  virtual void SetActive(bool active) = 0;
  // Only stored: takes effect at the next open.
  virtual void SetBindingIP(const std::string& ip) = 0;
  // To one host, given as a number: no text reaches a resolver.
  virtual void Send(std::uint32_t ip, std::uint16_t port, std::span<const std::uint8_t> bytes) = 0;
  virtual void Broadcast(std::span<const std::uint8_t> bytes, std::uint16_t port) = 0;
};

}  // namespace dorix
