// Device records for tests, built with the emulator's encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/Datagram.h"

namespace dorix::test {

inline DeviceRecord Device(std::uint8_t lastMacByte, Ipv4Address address = {10, 0, 0, 1}) {
  DeviceRecord r;
  r.modelName = "DORIX-100";
  r.address = address;
  r.mask = {255, 255, 255, 0};
  r.gateway = {10, 0, 0, 254};
  r.mac = {0x00, 0x0E, 0x0C, 0x0A, 0xFF, lastMacByte};
  r.webPort = 80;
  r.softwarePort = 5051;
  r.softwareIp = "10.0.0.200";
  r.terminalId = lastMacByte;
  return r;
}

// A MAC written as a test writes it: "00 0E 0C 0A FF 01".
inline MacAddress Mac(const char* text) { return *MacAddress::Read(text); }

inline std::vector<std::uint8_t> Store(const std::vector<DeviceRecord>& records) {
  std::vector<std::uint8_t> bytes;
  for (const auto& r : records) {
    const auto b = WriteDeviceRecord(r);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return bytes;
}

}  // namespace dorix::test
