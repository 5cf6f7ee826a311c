// The parts of the socket layer that are the same on every system.
#include "platform/Socket.h"

#include "protocol/TextForms.h"

namespace dorix::net {

std::string ToText(std::uint32_t ip) {
  return std::to_string(ip >> 24) + '.' + std::to_string((ip >> 16) & 0xFF) + '.' +
         std::to_string((ip >> 8) & 0xFF) + '.' + std::to_string(ip & 0xFF);
}

std::optional<std::uint32_t> ParseDottedQuad(std::string_view text) {
  const auto octets = ReadDottedQuad(text);
  if (!octets) return std::nullopt;
  return wire::ToNumber(*octets);
}

}  // namespace dorix::net
