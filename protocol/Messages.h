// The two requests the program sends.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/Ipv4.h"
#include "protocol/MacAddress.h"
#include "protocol/Wire.h"

namespace dorix {

std::array<std::uint8_t, wire::kSearchRequestSize> SearchRequest();

// The device's side: a datagram that is exactly a search request.
bool IsSearchRequest(std::span<const std::uint8_t> datagram);

enum class AlterForm { Full, Short };

// What a change carries: the device it names and the settings it asks for. The device's side
// reads the same fields back as AlterContent.
struct AlterSettings {
  MacAddress mac;
  Ipv4Address address;
  Ipv4Address mask;
  Ipv4Address gateway;
  std::uint16_t softwarePort = 0;
  std::string softwareIp;  // bytes of the 8-bit character set, at most 64
  std::uint16_t terminalId = 0;

  bool operator==(const AlterSettings&) const = default;
};

// 108 bytes (full form) or their first 34 (short form). Throws std::length_error when the
// Software IP does not fit its 64-byte field: nothing is ever cut or written past it.
std::vector<std::uint8_t> AlterRequest(const AlterSettings& settings, AlterForm form);

// The device's side of an address change: what a request of 34 or 108 bytes with the signature
// and the change's command byte asks for. Nothing for anything else.
struct AlterContent {
  MacAddress mac;
  Ipv4Address address;
  Ipv4Address mask;
  struct Full {
    Ipv4Address gateway;
    std::uint16_t softwarePort = 0;
    std::string softwareIp;
    std::uint16_t terminalId = 0;

    bool operator==(const Full&) const = default;
  };
  std::optional<Full> full;  // the full form only

  bool operator==(const AlterContent&) const = default;
};
std::optional<AlterContent> ReadAlterRequest(std::span<const std::uint8_t> datagram);

// A device's answer to an address change: the signature and the accept or refuse command byte.
std::array<std::uint8_t, wire::kSearchRequestSize> AlterReply(bool accepted);

}  // namespace dorix
