#include "protocol/Messages.h"

#include <algorithm>
#include <stdexcept>

namespace dorix {
namespace {

void PutMagic(std::uint8_t* out) {
  std::copy(wire::kMagicText.begin(), wire::kMagicText.end(), out);
  out[wire::kMagicText.size()] = 0x00;
}

std::uint8_t Low8(int v) { return static_cast<std::uint8_t>(static_cast<unsigned>(v) & 0xFFu); }

template <std::size_t N>
void PutOctets(std::uint8_t* out, const std::array<int, N>& values) {
  std::transform(values.begin(), values.end(), out, Low8);
}

// The devices' own rule: high byte is the low 8 bits of v / 256 truncated toward zero.
void Put16(std::uint8_t* out, int v) {
  out[0] = Low8(v / 256);
  out[1] = Low8(v);
}

}  // namespace

std::array<std::uint8_t, wire::kSearchRequestSize> SearchRequest() {
  std::array<std::uint8_t, wire::kSearchRequestSize> request{};
  PutMagic(request.data());
  request[wire::kCommandOffset] = wire::kCmdSearch;
  return request;
}

std::vector<std::uint8_t> AlterRequest(const AlterSettings& s, AlterForm form) {
  namespace a = wire::alter;
  if (s.softwareIp.size() > a::kSoftwareIpWidth) {
    throw std::length_error("Software IP longer than its 64-byte field");
  }
  std::vector<std::uint8_t> m(a::kFullSize, 0x00);
  PutMagic(m.data());
  m[wire::kCommandOffset] = wire::kCmdAlter;
  PutOctets(&m[a::kMac], s.mac);
  PutOctets(&m[a::kAddress], s.address);
  PutOctets(&m[a::kMask], s.mask);
  PutOctets(&m[a::kGateway], s.gateway);
  Put16(&m[a::kSoftwarePort], s.softwarePort);
  // A text shorter than the field is followed by its NUL, already there; one of exactly 64
  // bytes fills the field and the Terminal ID follows directly.
  std::copy(s.softwareIp.begin(), s.softwareIp.end(), m.begin() + a::kSoftwareIp);
  Put16(&m[a::kTerminalId], s.terminalId);
  if (form == AlterForm::Short) m.resize(a::kShortSize);
  return m;
}

}  // namespace dorix
