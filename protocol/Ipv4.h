// IPv4 addresses and networks, and their rules, in one place: every other file works with
// these types and never takes an address apart by itself.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dorix {

// An address's four octets as the wire carries them, first octet first.
using Ipv4Octets = std::array<std::uint8_t, 4>;

class Ipv4Address {
 public:
  constexpr Ipv4Address() = default;
  // As one number in host byte order: 10.77.1.2 is 0x0A4D0102.
  constexpr explicit Ipv4Address(std::uint32_t number) : number_(number) {}
  constexpr Ipv4Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
      : number_((std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | d) {}
  constexpr explicit Ipv4Address(const Ipv4Octets& o) : Ipv4Address(o[0], o[1], o[2], o[3]) {}

  // The one reader of address texts, typed or reported: four decimal parts from 0 to 255
  // joined by ".". Leading zeros are allowed and decimal ("010" is 10, "0100" is 100); there is
  // no octal, no hex, no blank, no sign and never a name lookup. Nothing for any other text.
  static constexpr std::optional<Ipv4Address> Read(std::string_view text) {
    std::uint32_t number = 0;
    std::size_t i = 0;
    for (int part = 0; part < 4; ++part) {
      if (part > 0) {
        if (i >= text.size() || text[i] != '.') return std::nullopt;
        ++i;
      }
      const std::size_t start = i;
      std::uint32_t value = 0;
      for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
        if (value > 255) return std::nullopt;
      }
      if (i == start) return std::nullopt;
      number = number << 8 | value;
    }
    if (i != text.size()) return std::nullopt;
    return Ipv4Address(number);
  }

  constexpr std::uint32_t Number() const { return number_; }
  constexpr Ipv4Octets Octets() const {
    return {static_cast<std::uint8_t>(number_ >> 24), static_cast<std::uint8_t>(number_ >> 16),
            static_cast<std::uint8_t>(number_ >> 8), static_cast<std::uint8_t>(number_)};
  }
  // Octet i, first to last (0 to 3).
  constexpr std::uint8_t Octet(std::size_t i) const { return Octets()[i]; }
  // "192.168.0.66": decimal octets without leading zeros.
  std::string Text() const;

  // 0.0.0.0: no address (an adapter without one, a gateway that is not set, "every address" in
  // a binding).
  constexpr bool IsUnspecified() const { return number_ == 0; }
  // 169.254.0.0/16, where an interface without a DHCP answer falls back to.
  constexpr bool IsLinkLocal() const { return (number_ >> 16) == 0xA9FE; }
  // 127.0.0.0/8, this computer itself.
  constexpr bool IsLoopback() const { return (number_ >> 24) == 127; }
  // 224.0.0.0/4.
  constexpr bool IsMulticast() const { return (number_ >> 28) == 0xE; }
  // 255.255.255.255, the limited broadcast.
  static constexpr Ipv4Address LimitedBroadcast() { return Ipv4Address(0xFFFFFFFFu); }
  // An address a host on a network can have: none of the above.
  constexpr bool IsHostAddress() const {
    return !IsUnspecified() && !IsLoopback() && !IsMulticast() && *this != LimitedBroadcast();
  }

  // A subnet mask's prefix length (255.255.255.0 is 24); nothing for a mask with a hole.
  std::optional<int> PrefixLength() const;
  // The mask of a prefix length from 0 to 32 (24 is 255.255.255.0).
  static constexpr Ipv4Address MaskOfPrefix(int prefix) {
    return Ipv4Address(prefix <= 0 ? 0u : prefix >= 32 ? 0xFFFFFFFFu : ~0u << (32 - prefix));
  }

  constexpr auto operator<=>(const Ipv4Address&) const = default;

 private:
  std::uint32_t number_ = 0;
};

// A network as an address of it and a mask, as the adapters and the devices report them.
class Ipv4Network {
 public:
  constexpr Ipv4Network() = default;
  constexpr Ipv4Network(Ipv4Address anyAddress, Ipv4Address mask) : address_(anyAddress), mask_(mask) {}

  constexpr Ipv4Address Mask() const { return mask_; }
  // The network's own address and its broadcast address.
  constexpr Ipv4Address Base() const { return Ipv4Address(address_.Number() & mask_.Number()); }
  constexpr Ipv4Address Broadcast() const { return Ipv4Address(Base().Number() | ~mask_.Number()); }
  constexpr bool Contains(Ipv4Address a) const { return (a.Number() & mask_.Number()) == Base().Number(); }
  // /31 (two hosts, RFC 3021) and /32 have no network or broadcast address of their own; a
  // mask with a hole is taken as having both.
  bool HasNetworkAndBroadcast() const;
  // The first and last address a host of this network may have.
  Ipv4Address FirstHost() const;
  Ipv4Address LastHost() const;
  // The /24 that holds the address: what a sweep walks.
  static constexpr Ipv4Network Slash24(Ipv4Address a) { return {a, Ipv4Address(0xFFFFFF00u)}; }

  // "10.77.1.0/24"; a mask that is not contiguous is written out: "10.0.0.0/255.0.255.0".
  std::string Text() const;

  constexpr bool operator==(const Ipv4Network&) const = default;

 private:
  Ipv4Address address_;
  Ipv4Address mask_;
};

namespace literals {
// "10.77.1.1"_ip: an address written in the program itself, checked as it is compiled.
consteval Ipv4Address operator""_ip(const char* text, std::size_t size) {
  const auto address = Ipv4Address::Read(std::string_view(text, size));
  if (!address) throw "not a dotted quad";
  return *address;
}
}  // namespace literals

}  // namespace dorix

template <>
struct std::hash<dorix::Ipv4Address> {
  std::size_t operator()(const dorix::Ipv4Address& a) const noexcept { return std::hash<std::uint32_t>{}(a.Number()); }
};
