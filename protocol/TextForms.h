// How device values are written as text in the table and read back by the address change.
#pragma once

#include <string>

#include "protocol/Wire.h"

namespace dorix {

// 192.168.0.66: decimal octets without leading zeros.
std::string DottedQuad(const wire::Ipv4& address);

// "00 0E 0C 0A FF 01": two upper-case hex digits per byte, single blanks between.
std::string MacText(const wire::Mac& mac);
inline constexpr std::size_t kMacTextLength = 17;

}  // namespace dorix
