#pragma once

#include <QString>

namespace dorix {

// What may be typed into the sweep address field: digits, "." and backspace. Keys that type
// no character (arrows, Delete, Home, Tab) are not characters and are not judged here.
inline bool Edit1KeyPasses(QChar c) {
  return (c >= u'0' && c <= u'9') || c == u'.' || c == u'\b';
}

}  // namespace dorix
