#include "protocol/Datagram.h"

#include <algorithm>
#include <cstring>

namespace dorix {
namespace {

// Up to the first NUL inside the field, or the whole field when it holds none.
std::string ReadText(std::span<const std::uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

template <std::size_t N>
std::array<std::uint8_t, N> ReadBytes(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::array<std::uint8_t, N> out{};
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), N, out.begin());
  return out;
}

}  // namespace

DatagramKind Classify(std::span<const std::uint8_t> datagram) {
  const std::size_t n = std::min(datagram.size(), wire::kLookedAt);
  if (n > wire::kCommandOffset) {
    const std::uint8_t command = datagram[wire::kCommandOffset];
    if (command == wire::kCmdAccepted) return DatagramKind::Accepted;
    if (command == wire::kCmdRefused) return DatagramKind::Refused;
  }
  if (n == wire::record::kSize) return DatagramKind::OneRecord;
  if (n == wire::kLookedAt) return DatagramKind::TwoRecords;
  return DatagramKind::Ignore;
}

int RecordCount(DatagramKind kind) {
  switch (kind) {
    case DatagramKind::OneRecord:
      return 1;
    case DatagramKind::TwoRecords:
      return 2;
    default:
      return 0;
  }
}

DeviceRecord ReadDeviceRecord(std::span<const std::uint8_t, wire::record::kSize> bytes) {
  namespace r = wire::record;
  const std::span<const std::uint8_t> b = bytes;
  DeviceRecord rec;
  rec.modelName = ReadText(b.subspan(r::kModelName, r::kModelNameWidth));
  rec.address = ReadBytes<4>(b, r::kAddress);
  rec.mask = ReadBytes<4>(b, r::kMask);
  rec.gateway = ReadBytes<4>(b, r::kGateway);
  rec.mac = ReadBytes<6>(b, r::kMac);
  rec.webPort = Read16(b, r::kWebPort);
  rec.softwarePort = Read16(b, r::kSoftwarePort);
  rec.softwareIp = ReadText(b.subspan(r::kSoftwareIp, r::kSoftwareIpWidth));
  rec.terminalId = Read16(b, r::kTerminalId);
  return rec;
}

std::optional<DeviceRecord> TryReadDeviceRecord(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != wire::record::kSize) return std::nullopt;
  return ReadDeviceRecord(bytes.first<wire::record::kSize>());
}

}  // namespace dorix
