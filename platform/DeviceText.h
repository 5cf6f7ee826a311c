// Device texts are bytes of the system's 8-bit character set: the active code page on Windows
// where it is single-byte (Windows-1252 puts € „ … at 0x80 to 0x9F), Latin-1 elsewhere. Each
// byte is one character, so a text read from a device and sent back is the same bytes.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace dorix {

QString DeviceText(std::string_view bytes);

// Nothing when a character has no single-byte form.
std::optional<std::string> DeviceBytes(const QString& text);

}  // namespace dorix
