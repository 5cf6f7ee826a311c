#pragma once

#include <QString>
#include <optional>

#include "protocol/Ipv4.h"

namespace dorix {

// The text-to-integer conversion of the window toolkit: optional leading blanks, an optional
// sign, then decimal digits or "0x" and hexadecimal digits, nothing after them, within the
// range of a 32-bit integer. Nothing for anything else.
std::optional<int> ReadInteger(const QString& text);
// The same where a number must be: anything else raises ConversionError
// "'<text>' is not a valid integer value".
int ParseInteger(const QString& text);

// An address typed in a field: a dotted quad of four decimal parts from 0 to 255, read by the
// one strict reader. Nothing for any other text; only Latin-1 can be a digit or a dot, so any
// other character fails rather than turning into "?".
std::optional<Ipv4Address> ReadTypedAddress(const QString& text);

}  // namespace dorix
