// How a device's MAC address is written in the table and read back by the address change
// (addresses are written by protocol/Ipv4.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/Wire.h"

namespace dorix {

// "00 0E 0C 0A FF 01": two upper-case hex digits per byte, single blanks between.
std::string MacText(const wire::Mac& mac);
inline constexpr std::size_t kMacTextLength = 17;

}  // namespace dorix
