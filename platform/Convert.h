#pragma once

#include <QString>

namespace dorix {

// The text-to-integer conversion of the window toolkit: optional leading blanks, an optional
// sign, then decimal digits or "0x" and hexadecimal digits, nothing after them, within the
// range of a 32-bit integer. Anything else raises ConversionError
// "'<text>' is not a valid integer value".
int ParseInteger(const QString& text);

}  // namespace dorix
