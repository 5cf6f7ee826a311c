// How device values are written as text in the table and read back by the address change.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/Wire.h"

namespace dorix {

// 192.168.0.66: decimal octets without leading zeros.
std::string DottedQuad(const wire::Ipv4& address);

// The one reader of IPv4 address texts, typed or reported: four decimal parts from 0 to 255
// joined by ".". Leading zeros are allowed and decimal ("010" is 10, "0100" is 100); there is no
// octal, no hex, no blank, no sign and never a name lookup. Nothing for any other text.
std::optional<wire::Ipv4> ReadDottedQuad(std::string_view text);

// "0.0.0.0" stands for an adapter without an address; every other local address is used.
inline bool IsUsableAddress(std::string_view ip) { return ip != "0.0.0.0"; }

// "00 0E 0C 0A FF 01": two upper-case hex digits per byte, single blanks between.
std::string MacText(const wire::Mac& mac);
inline constexpr std::size_t kMacTextLength = 17;

}  // namespace dorix
