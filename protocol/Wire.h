// Byte layout of every message exchanged with the DORIX devices, in one place.
// Numbers are big-endian, addresses first octet first, text fields fixed width.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dorix::wire {

// Devices listen here; answers come back to the request's source port.
inline constexpr std::uint16_t kDiscoveryPort = 5051;

// "TARVO TECH INC." then one NUL: opens both requests.
inline constexpr std::string_view kMagicText = "TARVO TECH INC.";
inline constexpr std::size_t kMagicSize = 16;
static_assert(kMagicText.size() == 15);

// Byte 16 of every message.
inline constexpr std::size_t kCommandOffset = 16;
inline constexpr std::uint8_t kCmdSearch = 0x00;
inline constexpr std::uint8_t kCmdAlter = 0x02;
inline constexpr std::uint8_t kCmdAccepted = 0x03;
inline constexpr std::uint8_t kCmdRefused = 0xFE;

// SearchRequest: | magic 16 | cmd 00 | 00 00 00 |
inline constexpr std::size_t kSearchRequestSize = 20;

// AlterRequest:
// | magic 16 | cmd 02 | 00 00 00 | MAC 6 | IP 4 | mask 4 || gateway 4 | sw port 2 | sw IP 64 | terminal 2 | 00 00 |
// The short form ends at ||.
namespace alter {
inline constexpr std::size_t kMac = 20;
inline constexpr std::size_t kAddress = 26;
inline constexpr std::size_t kMask = 30;
inline constexpr std::size_t kGateway = 34;
inline constexpr std::size_t kSoftwarePort = 38;
inline constexpr std::size_t kSoftwareIp = 40;
inline constexpr std::size_t kSoftwareIpWidth = 64;
inline constexpr std::size_t kTerminalId = 104;
inline constexpr std::size_t kFullSize = 108;
inline constexpr std::size_t kShortSize = 34;
static_assert(kShortSize == kMask + 4);
static_assert(kSoftwareIp + kSoftwareIpWidth == kTerminalId);
static_assert(kTerminalId + 2 + 2 == kFullSize);
}  // namespace alter

// DeviceRecord, 512 bytes; only these fields are read:
// | ... 52 | model 32 | IP 4 | mask 4 | gateway 4 | MAC 6 | web port 2 | .. 4 | sw port 2 | sw IP 64 | terminal 2 | ...
// 512 |
namespace record {
inline constexpr std::size_t kSize = 512;
inline constexpr std::size_t kModelName = 52;
inline constexpr std::size_t kModelNameWidth = 32;
inline constexpr std::size_t kAddress = 84;
inline constexpr std::size_t kMask = 88;
inline constexpr std::size_t kGateway = 92;
inline constexpr std::size_t kMac = 96;
inline constexpr std::size_t kWebPort = 102;
inline constexpr std::size_t kSoftwarePort = 108;
inline constexpr std::size_t kSoftwareIp = 110;
inline constexpr std::size_t kSoftwareIpWidth = 64;
inline constexpr std::size_t kTerminalId = 174;
static_assert(kModelName + kModelNameWidth == kAddress);
static_assert(kSoftwareIp + kSoftwareIpWidth == kTerminalId);
static_assert(kTerminalId + 2 <= kSize);
}  // namespace record

// Only this much of a received datagram is looked at: room for two records.
inline constexpr std::size_t kLookedAt = 2 * record::kSize;
static_assert(kLookedAt == 1024);

}  // namespace dorix::wire
