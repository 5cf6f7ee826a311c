/*
 * Turns addresses and networks into text and works out prefix lengths and host ranges, all resting
 * on whether the mask is contiguous.
 */
#include "protocol/Ipv4.h"

namespace dorix {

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
