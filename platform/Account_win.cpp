/*
 * Asks Windows for the account's name and data folder.
 */
#include "platform/Account.h"

#include <windows.h>

#include <QStandardPaths>

namespace dorix {

QString SystemAccountName() {
  wchar_t name[257];  // UNLEN + 1
  DWORD size = sizeof name / sizeof name[0];
  // The check for 0 keeps size - 1 from wrapping round; a failure gives an empty name.
  if (!GetUserNameW(name, &size) || size == 0) return {};
  return QString::fromWCharArray(name, static_cast<qsizetype>(size - 1));  // size counts the NUL
}

QString SystemDataFolder() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

}  // namespace dorix
