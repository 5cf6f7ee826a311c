#include "protocol/Datagram.h"

#include <algorithm>

#include "protocol/ByteCodec.h"

namespace dorix {

DatagramKind Classify(std::span<const std::uint8_t> datagram) {
  // Anything longer counts as 1024 bytes, so 1500 bytes give TwoRecords, while 600 match neither
  // size and are ignored.
  const std::size_t n = std::min(datagram.size(), wire::kLookedAt);
  // With 16 bytes or fewer there is no command byte to read, and such a datagram ends as Ignore.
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
    case DatagramKind::OneRecord: return 1;
    case DatagramKind::TwoRecords: return 2;
    default: return 0;
  }
}

DeviceRecord ReadDeviceRecord(std::span<const std::uint8_t, wire::record::kSize> bytes) {
  namespace r = wire::record;
  // Every field lies inside the 512 bytes (Wire.h asserts it), so no read below can fail.
  const ByteReader in(bytes);
  DeviceRecord rec;
  rec.modelName = *in.Text(r::kModelName, r::kModelNameWidth);
  rec.address = Ipv4Address(*in.Array<4>(r::kAddress));
  rec.mask = Ipv4Address(*in.Array<4>(r::kMask));
  rec.gateway = Ipv4Address(*in.Array<4>(r::kGateway));
  rec.mac = MacAddress(*in.Array<6>(r::kMac));
  rec.webPort = *in.U16(r::kWebPort);
  rec.softwarePort = *in.U16(r::kSoftwarePort);
  rec.softwareIp = *in.Text(r::kSoftwareIp, r::kSoftwareIpWidth);
  rec.terminalId = *in.U16(r::kTerminalId);
  return rec;
}

std::array<std::uint8_t, wire::record::kSize> WriteDeviceRecord(const DeviceRecord& rec, std::uint8_t command) {
  namespace r = wire::record;
  // Starts as zeros because the fields leave gaps, such as bytes 104 to 107, which are sent as
  // they stand here.
  std::array<std::uint8_t, r::kSize> bytes{};
  ByteWriter out(bytes);
  out.Text(0, wire::kMagicSize, wire::kMagicText);
  out.U8(wire::kCommandOffset, command);
  out.Text(r::kModelName, r::kModelNameWidth, rec.modelName);
  out.Bytes(r::kAddress, rec.address.Octets());
  out.Bytes(r::kMask, rec.mask.Octets());
  out.Bytes(r::kGateway, rec.gateway.Octets());
  out.Bytes(r::kMac, rec.mac.Octets());
  out.U16(r::kWebPort, rec.webPort);
  out.U16(r::kSoftwarePort, rec.softwarePort);
  out.Text(r::kSoftwareIp, r::kSoftwareIpWidth, rec.softwareIp);
  out.U16(r::kTerminalId, rec.terminalId);
  return bytes;
}

std::optional<DeviceRecord> TryReadDeviceRecord(std::span<const std::uint8_t> bytes) {
  // The size must be tested first: taking the first 512 bytes of a shorter span is undefined.
  if (bytes.size() != wire::record::kSize) return std::nullopt;
  return ReadDeviceRecord(bytes.first<wire::record::kSize>());
}

}  // namespace dorix
