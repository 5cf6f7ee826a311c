#include "protocol/TextForms.h"

namespace dorix {

std::string DottedQuad(const wire::Ipv4& address) {
  std::string text;
  text.reserve(15);
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (i) text += '.';
    text += std::to_string(address[i]);
  }
  return text;
}

std::optional<wire::Ipv4> ReadDottedQuad(std::string_view text) {
  wire::Ipv4 address{};
  std::size_t i = 0;
  for (std::size_t part = 0; part < address.size(); ++part) {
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
    address[part] = static_cast<std::uint8_t>(value);
  }
  if (i != text.size()) return std::nullopt;
  return address;
}

std::string MacText(const wire::Mac& mac) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(kMacTextLength);
  for (std::size_t i = 0; i < mac.size(); ++i) {
    if (i) text += ' ';
    text += kHex[mac[i] >> 4];
    text += kHex[mac[i] & 0x0F];
  }
  return text;
}

}  // namespace dorix
