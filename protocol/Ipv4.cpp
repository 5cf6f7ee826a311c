#include "protocol/Ipv4.h"

namespace dorix {

std::optional<Ipv4Address> Ipv4Address::Read(std::string_view text) {
  Ipv4Octets octets{};
  std::size_t i = 0;
  for (std::size_t part = 0; part < octets.size(); ++part) {
    if (part > 0) {
      if (i >= text.size() || text[i] != '.') return std::nullopt;
      ++i;
    }
    const std::size_t start = i;
    unsigned value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      if (value > 255) return std::nullopt;
    }
    if (i == start) return std::nullopt;
    octets[part] = static_cast<std::uint8_t>(value);
  }
  if (i != text.size()) return std::nullopt;
  return Ipv4Address(octets);
}

std::string Ipv4Address::Text() const {
  std::string text;
  text.reserve(15);
  for (const std::uint8_t octet : Octets()) {
    if (!text.empty()) text += '.';
    text += std::to_string(octet);
  }
  return text;
}

std::optional<int> Ipv4Address::PrefixLength() const {
  const std::uint32_t hosts = ~number_;
  if ((hosts & (hosts + 1)) != 0) return std::nullopt;  // the host part must be all ones
  int prefix = 0;
  for (std::uint32_t m = number_; m != 0; m <<= 1) ++prefix;
  return prefix;
}

bool Ipv4Network::HasNetworkAndBroadcast() const {
  const auto prefix = mask_.PrefixLength();
  return !prefix || *prefix < 31;
}

Ipv4Address Ipv4Network::FirstHost() const {
  return HasNetworkAndBroadcast() ? Ipv4Address(Base().Number() + 1) : Base();
}

Ipv4Address Ipv4Network::LastHost() const {
  return HasNetworkAndBroadcast() ? Ipv4Address(Broadcast().Number() - 1) : Broadcast();
}

std::string Ipv4Network::Text() const {
  const auto prefix = mask_.PrefixLength();
  return Base().Text() + '/' + (prefix ? std::to_string(*prefix) : mask_.Text());
}

}  // namespace dorix
