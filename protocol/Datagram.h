// Sorting a received datagram and reading the device records it carries.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "protocol/Ipv4.h"
#include "protocol/MacAddress.h"
#include "protocol/Wire.h"

namespace dorix {

enum class DatagramKind { Ignore, Accepted, Refused, OneRecord, TwoRecords };

// Only the first 1024 bytes count. The command byte is tested first, so a record-sized
// datagram carrying 0x03 or 0xFE is an answer to an address change, never a record.
DatagramKind Classify(std::span<const std::uint8_t> datagram);

// Number of 512-byte records a datagram of that kind carries.
int RecordCount(DatagramKind kind);

struct DeviceRecord {
  std::string modelName;  // bytes of the 8-bit character set, at most 32
  Ipv4Address address;
  Ipv4Address mask;
  Ipv4Address gateway;
  MacAddress mac;
  std::uint16_t webPort = 0;
  std::uint16_t softwarePort = 0;
  std::string softwareIp;  // at most 64 bytes
  std::uint16_t terminalId = 0;

  bool operator==(const DeviceRecord&) const = default;
};

DeviceRecord ReadDeviceRecord(std::span<const std::uint8_t, wire::record::kSize> bytes);

// The device's side: the record a device sends, with the signature first and the given command
// byte (anything but an answer's). Throws std::length_error for a text longer than its field.
std::array<std::uint8_t, wire::record::kSize> WriteDeviceRecord(const DeviceRecord& record,
                                                                std::uint8_t command = 0x01);

// The same from bytes of unknown length: nothing unless exactly one record's worth.
std::optional<DeviceRecord> TryReadDeviceRecord(std::span<const std::uint8_t> bytes);

}  // namespace dorix
