// Device texts are bytes of an 8-bit character set. Each byte is one character of the same
// code, so a text read from a device and sent back is the same bytes.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace dorix {

inline QString DeviceText(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Nothing when a character has no single-byte form.
inline std::optional<std::string> DeviceBytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) return std::nullopt;
    bytes.push_back(static_cast<char>(c.unicode()));
  }
  return bytes;
}

}  // namespace dorix
