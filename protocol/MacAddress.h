// A device's hardware address: the one key by which the program knows a device, and the only
// place that turns one into text or back.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dorix {

using MacOctets = std::array<std::uint8_t, 6>;

class MacAddress {
 public:
  constexpr MacAddress() = default;
  constexpr MacAddress(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t e, std::uint8_t f)
      : octets_{a, b, c, d, e, f} {}
  constexpr explicit MacAddress(const MacOctets& octets) : octets_(octets) {}

  // Six pairs of hex digits, either case, joined all by blanks, all by ":" or all by "-"
  // ("00 0E 0C 0A FF 01", "00:0e:0c:0a:ff:01", "00-0E-0C-0A-FF-01"), or twelve digits with no
  // separator ("000E0C0AFF01"), as labels, spreadsheets and the neighbour table write them.
  // Nothing for any other text.
  static std::optional<MacAddress> Read(std::string_view text);

  constexpr const MacOctets& Octets() const { return octets_; }
  constexpr std::uint8_t operator[](std::size_t i) const { return octets_[i]; }
  // The six bytes as one number, first byte highest; and back (the high two bytes ignored).
  static constexpr MacAddress FromNumber(std::uint64_t n) {
    return MacAddress(static_cast<std::uint8_t>(n >> 40), static_cast<std::uint8_t>(n >> 32),
                      static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                      static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n));
  }
  constexpr std::uint64_t Number() const {
    std::uint64_t n = 0;
    for (const std::uint8_t o : octets_) n = (n << 8) | o;
    return n;
  }

  // "00 0E 0C 0A FF 01": how the table writes it; two upper-case digits per byte, single blanks.
  std::string Text() const;
  // "00:0e:0c:0a:ff:01": how the system's neighbour table writes it.
  std::string ColonText() const;
  static constexpr std::size_t kTextLength = 17;

  // FF FF FF FF FF FF and 00 00 00 00 00 00: no device's own. A change named so would be taken
  // by whichever devices treat it as "every device" or "unset".
  constexpr bool IsBroadcast() const { return Number() == 0xFFFFFFFFFFFFull; }
  constexpr bool IsZero() const { return Number() == 0; }

  constexpr auto operator<=>(const MacAddress&) const = default;

 private:
  MacOctets octets_{};
};

}  // namespace dorix

template <>
struct std::hash<dorix::MacAddress> {
  std::size_t operator()(const dorix::MacAddress& mac) const noexcept {
    return std::hash<std::uint64_t>{}(mac.Number());
  }
};
