#include "protocol/TextForms.h"

namespace dorix {

std::string DottedQuad(const wire::Ipv4& address) {
  std::string text;
  text.reserve(15);
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (i) text += '.';
    text += std::to_string(address[i]);
  }
  return text;
}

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
