// The two requests the program sends.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Wire.h"

namespace dorix {

std::array<std::uint8_t, wire::kSearchRequestSize> SearchRequest();

enum class AlterForm { Full, Short };

// Values as the address change has converted them from the window's texts. Every integer is
// accepted: octets keep their low 8 bits and 16-bit fields follow the devices' own rule, so the
// caller decides what range it allows.
struct AlterSettings {
  std::array<int, 6> mac{};
  std::array<int, 4> address{};
  std::array<int, 4> mask{};
  std::array<int, 4> gateway{};
  int softwarePort = 0;
  std::string softwareIp;  // bytes of the 8-bit character set, at most 64
  int terminalId = 0;
};

// 108 bytes (full form) or their first 34 (short form). Throws std::length_error when the
// Software IP does not fit its 64-byte field: nothing is ever cut or written past it.
std::vector<std::uint8_t> AlterRequest(const AlterSettings& settings, AlterForm form);

}  // namespace dorix
