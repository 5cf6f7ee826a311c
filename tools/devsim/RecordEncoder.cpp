/*
 * Builds one fixed-size record: starts from an all-zero buffer, then writes the signature, the
 * command byte and each field at its offset in the shared wire layout.
 */
#include "tools/devsim/RecordEncoder.h"

#include <algorithm>

namespace dorix::devsim {
namespace {

// Writes no terminator: text that fills the field ends without a zero, and shorter text is
// followed by the zeros already in the buffer.
void PutText(std::uint8_t* field, std::size_t width, const std::string& text) {
  std::copy_n(text.begin(), std::min(width, text.size()), field);
}

// High byte first: 5051 (0x13BB) goes out as 0x13, 0xBB.
void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v >> 8);
  at[1] = static_cast<std::uint8_t>(v & 0xFF);
}

}  // namespace

std::array<std::uint8_t, wire::record::kSize> EncodeRecord(const DeviceRecord& r, std::uint8_t command) {
  namespace f = wire::record;
  std::array<std::uint8_t, f::kSize> b{};
  std::copy(wire::kMagicText.begin(), wire::kMagicText.end(), b.begin());
  b[wire::kCommandOffset] = command;
  PutText(&b[f::kModelName], f::kModelNameWidth, r.modelName);
  std::copy(r.address.begin(), r.address.end(), &b[f::kAddress]);
  std::copy(r.mask.begin(), r.mask.end(), &b[f::kMask]);
  std::copy(r.gateway.begin(), r.gateway.end(), &b[f::kGateway]);
  std::copy(r.mac.begin(), r.mac.end(), &b[f::kMac]);
  Put16(&b[f::kWebPort], r.webPort);
  Put16(&b[f::kSoftwarePort], r.softwarePort);
  PutText(&b[f::kSoftwareIp], f::kSoftwareIpWidth, r.softwareIp);
  Put16(&b[f::kTerminalId], r.terminalId);
  return b;
}

}  // namespace dorix::devsim
