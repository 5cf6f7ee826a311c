#include "protocol/Messages.h"

#include <algorithm>
#include <stdexcept>

#include "protocol/ByteCodec.h"

namespace dorix {
namespace {

std::uint8_t Low8(int v) { return static_cast<std::uint8_t>(static_cast<unsigned>(v) & 0xFFu); }

template <std::size_t N>
void PutOctets(ByteWriter& out, std::size_t at, const std::array<int, N>& values) {
  for (std::size_t i = 0; i < N; ++i) out.U8(at + i, Low8(values[i]));
}

// The devices' own rule: high byte is the low 8 bits of v / 256 truncated toward zero.
void Put16(ByteWriter& out, std::size_t at, int v) {
  out.U8(at, Low8(v / 256));
  out.U8(at + 1, Low8(v));
}

void PutHeader(ByteWriter& out, std::uint8_t command) {
  out.Text(0, wire::kMagicSize, wire::kMagicText);
  out.U8(wire::kCommandOffset, command);
}

bool HasHeader(const ByteReader& in, std::uint8_t command) {
  return in.Equals(0, wire::kMagicText) && in.U8(wire::kMagicText.size()) == 0 && in.U8(wire::kCommandOffset) == command;
}

}  // namespace

std::array<std::uint8_t, wire::kSearchRequestSize> SearchRequest() {
  std::array<std::uint8_t, wire::kSearchRequestSize> request{};
  ByteWriter out(request);
  PutHeader(out, wire::kCmdSearch);
  return request;
}

bool IsSearchRequest(std::span<const std::uint8_t> datagram) {
  return datagram.size() == wire::kSearchRequestSize && HasHeader(ByteReader(datagram), wire::kCmdSearch);
}

std::vector<std::uint8_t> AlterRequest(const AlterSettings& s, AlterForm form) {
  namespace a = wire::alter;
  if (s.softwareIp.size() > a::kSoftwareIpWidth) {
    throw std::length_error("Software IP longer than its 64-byte field");
  }
  std::vector<std::uint8_t> m(a::kFullSize, 0x00);
  ByteWriter out(m);
  PutHeader(out, wire::kCmdAlter);
  PutOctets(out, a::kMac, s.mac);
  PutOctets(out, a::kAddress, s.address);
  PutOctets(out, a::kMask, s.mask);
  PutOctets(out, a::kGateway, s.gateway);
  Put16(out, a::kSoftwarePort, s.softwarePort);
  // A text shorter than the field is followed by its NUL; one of exactly 64 bytes fills the
  // field and the Terminal ID follows directly.
  out.Text(a::kSoftwareIp, a::kSoftwareIpWidth, s.softwareIp);
  Put16(out, a::kTerminalId, s.terminalId);
  if (form == AlterForm::Short) m.resize(a::kShortSize);
  return m;
}

std::optional<AlterContent> ReadAlterRequest(std::span<const std::uint8_t> datagram) {
  namespace a = wire::alter;
  const ByteReader in(datagram);
  if ((in.Size() != a::kShortSize && in.Size() != a::kFullSize) || !HasHeader(in, wire::kCmdAlter)) {
    return std::nullopt;
  }
  AlterContent c;
  c.mac = *in.Array<6>(a::kMac);
  c.address = *in.Array<4>(a::kAddress);
  c.mask = *in.Array<4>(a::kMask);
  if (in.Size() == a::kFullSize) {
    c.full = AlterContent::Full{*in.Array<4>(a::kGateway), *in.U16(a::kSoftwarePort),
                                *in.Text(a::kSoftwareIp, a::kSoftwareIpWidth), *in.U16(a::kTerminalId)};
  }
  return c;
}

std::array<std::uint8_t, wire::kSearchRequestSize> AlterReply(bool accepted) {
  std::array<std::uint8_t, wire::kSearchRequestSize> reply{};
  ByteWriter out(reply);
  PutHeader(out, accepted ? wire::kCmdAccepted : wire::kCmdRefused);
  return reply;
}

}  // namespace dorix
