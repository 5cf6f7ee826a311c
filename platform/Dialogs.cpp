/*
 * Judges the last character by its code: "failed" gains a full stop, "failed)" does not.
 */
#include "platform/Dialogs.h"

namespace dorix {

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
  return message;
}

}  // namespace dorix
