/*
 * Writes each byte as its high and then its low hex digit, with a blank between bytes.
 */
#include "protocol/TextForms.h"

namespace dorix {

std::string MacText(const wire::Mac& mac) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(kMacTextLength);
  for (std::size_t i = 0; i < mac.size(); ++i) {
    if (i) text += ' ';
    text += kHex[mac[i] >> 4];
    text += kHex[mac[i] & 0x0F];
  }
  return text;
}

}  // namespace dorix
