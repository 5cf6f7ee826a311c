// Latin-1: each byte is the character of the same code. The devices' character set on Linux,
// and on Windows where the active code page has more than one byte per character.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace dorix {

inline QString Latin1Text(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Nothing when a character is beyond Latin-1.
inline std::optional<std::string> Latin1Bytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) return std::nullopt;
    bytes.push_back(static_cast<char>(c.unicode()));
  }
  return bytes;
}

}  // namespace dorix
