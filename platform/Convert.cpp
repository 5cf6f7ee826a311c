/*
 * Turns typed text into integers and IPv4 addresses; bad text gives an empty optional, which
 * ParseInteger alone turns into an exception.
 */
#include "platform/Convert.h"

#include <limits>

#include "platform/Errors.h"

namespace dorix {

int ParseInteger(const QString& text) {
  const auto n = ReadInteger(text);
  if (!n) throw ConversionError("'" + text.toStdString() + "' is not a valid integer value");
  return *n;
}

std::optional<int> ReadInteger(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int base = 10;
  if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // Empty text, a lone sign and a bare "0x" have no digit and stop here.
  if (i >= n) return std::nullopt;
  // The digits are gathered without their sign, so the negative limit is one larger: -2147483648
  // is read, 2147483648 is not.
  const long long limit =
      negative ? -static_cast<long long>(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
  long long value = 0;
  for (; i < n; ++i) {
    const char16_t c = text[i].unicode();
    int digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (base == 16 && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (base == 16 && c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * base + digit;
    // Tested after each digit, so value cannot overflow long long however long the text;
    // 0xFFFFFFFF is refused, not wrapped to -1.
    if (value > limit) return std::nullopt;
  }
  return static_cast<int>(negative ? -value : value);
}

std::optional<Ipv4Address> ReadTypedAddress(const QString& text) {
  for (const QChar ch : text) {
    if (ch.unicode() > 0x7F) return std::nullopt;
  }
  // All ASCII by now, so the UTF-8 string has one byte per character.
  return Ipv4Address::Read(text.toStdString());
}

}  // namespace dorix
