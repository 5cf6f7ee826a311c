/*
 * Both directions go straight to the Latin-1 converters, with no code page consulted.
 */
#include "platform/DeviceText.h"
#include "platform/Latin1.h"

namespace dorix {

QString DeviceText(std::string_view bytes) { return Latin1Text(bytes); }

std::optional<std::string> DeviceBytes(const QString& text) { return Latin1Bytes(text); }

}  // namespace dorix
