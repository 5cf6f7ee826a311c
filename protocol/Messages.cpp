#include "protocol/Messages.h"

#include <algorithm>
#include <stdexcept>

#include "protocol/ByteCodec.h"

namespace dorix {
namespace {

void PutHeader(ByteWriter& out, std::uint8_t command) {
  out.Text(0, wire::kMagicSize, wire::kMagicText);
  out.U8(wire::kCommandOffset, command);
}

bool HasHeader(const ByteReader& in, std::uint8_t command) {
  return in.Equals(0, wire::kMagicText) && in.U8(wire::kMagicText.size()) == 0 &&
         in.U8(wire::kCommandOffset) == command;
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
  // Applies to the short form as well, although that form does not carry the text.
  if (s.softwareIp.size() > a::kSoftwareIpWidth) {
    throw std::length_error("Software IP longer than its 64-byte field");
  }
  // Bytes 17 to 19 and the last two are never written below and go out as these zeros.
  std::vector<std::uint8_t> m(a::kFullSize, 0x00);
  ByteWriter out(m);
  PutHeader(out, wire::kCmdAlter);
  out.Bytes(a::kMac, s.mac.Octets());
  out.Bytes(a::kAddress, s.address.Octets());
  out.Bytes(a::kMask, s.mask.Octets());
  out.Bytes(a::kGateway, s.gateway.Octets());
  out.U16(a::kSoftwarePort, s.softwarePort);
  // A text shorter than the field is followed by its NUL; one of exactly 64 bytes fills the
  // field and the Terminal ID follows directly.
  out.Text(a::kSoftwareIp, a::kSoftwareIpWidth, s.softwareIp);
  out.U16(a::kTerminalId, s.terminalId);
  // Cutting after the mask drops the gateway and everything behind it.
  if (form == AlterForm::Short) m.resize(a::kShortSize);
  return m;
}

std::optional<AlterContent> ReadAlterRequest(std::span<const std::uint8_t> datagram) {
  namespace a = wire::alter;
  const ByteReader in(datagram);
  // Once one of the two sizes is certain, the reads below cannot come back empty; those past byte
  // 34 still need the full size.
  if ((in.Size() != a::kShortSize && in.Size() != a::kFullSize) || !HasHeader(in, wire::kCmdAlter)) {
    return std::nullopt;
  }
  AlterContent c;
  c.mac = MacAddress(*in.Array<6>(a::kMac));
  c.address = Ipv4Address(*in.Array<4>(a::kAddress));
  c.mask = Ipv4Address(*in.Array<4>(a::kMask));
  if (in.Size() == a::kFullSize) {
    c.full = AlterContent::Full{Ipv4Address(*in.Array<4>(a::kGateway)), *in.U16(a::kSoftwarePort),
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
