// The parts of the socket layer that are the same on every system.
#include "platform/Socket.h"

namespace dorix::net {

std::string ToText(std::uint32_t ip) {
  return std::to_string(ip >> 24) + '.' + std::to_string((ip >> 16) & 0xFF) + '.' +
         std::to_string((ip >> 8) & 0xFF) + '.' + std::to_string(ip & 0xFF);
}

bool ParseDottedQuad(const std::string& text, std::uint32_t& ip) {
  std::uint32_t value = 0;
  std::size_t i = 0;
  for (int part = 0; part < 4; ++part) {
    std::size_t digits = 0;
    unsigned n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
      n = n * 10 + static_cast<unsigned>(text[i++] - '0');
      ++digits;
    }
    if (digits == 0 || digits > 3 || n > 255) return false;
    value = (value << 8) | n;
    if (part < 3 && (i >= text.size() || text[i++] != '.')) return false;
  }
  if (i != text.size()) return false;
  ip = value;
  return true;
}

}  // namespace dorix::net
