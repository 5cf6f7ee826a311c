/*
 * Reads and writes hardware addresses as six pairs of hex digits. Reading settles the layout from
 * the text's length alone, then walks the pairs at a fixed step; both writers share one routine
 * and differ in separator and letter case.
 */
#include "protocol/MacAddress.h"

namespace dorix {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Joined(const MacOctets& octets, char separator, const char* digits) {
  std::string text;
  text.reserve(MacAddress::kTextLength);
  for (std::size_t i = 0; i < octets.size(); ++i) {
    if (i) text += separator;
    text += digits[octets[i] >> 4];
    text += digits[octets[i] & 0x0F];
  }
  return text;
}

}  // namespace

std::optional<MacAddress> MacAddress::Read(std::string_view text) {
  std::size_t step = 0;  // the width of a pair with its separator
  char separator = 0;
  if (text.size() == 12) {
    step = 2;
  } else if (text.size() == kTextLength) {
    step = 3;
    // The first separator sets the one that all later gaps must repeat, so mixed forms are
    // rejected.
    separator = text[2];
    if (separator != ' ' && separator != ':' && separator != '-') return std::nullopt;
  } else {
    return std::nullopt;
  }
  MacOctets octets{};
  for (std::size_t i = 0; i < octets.size(); ++i) {
    // The third pair starts at 6 with separators, where index 5 must hold one, and at 4 without.
    const std::size_t at = i * step;
    if (step == 3 && i > 0 && text[at - 1] != separator) return std::nullopt;
    const int high = HexDigit(text[at]);
    const int low = HexDigit(text[at + 1]);
    // Tested before the shift, as -1 marks a character that is no hex digit.
    if (high < 0 || low < 0) return std::nullopt;
    octets[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return MacAddress(octets);
}

std::string MacAddress::Text() const { return Joined(octets_, ' ', "0123456789ABCDEF"); }

std::string MacAddress::ColonText() const { return Joined(octets_, ':', "0123456789abcdef"); }

}  // namespace dorix
