#include "platform/Account.h"

#include <windows.h>

#include <QDir>
#include <QStandardPaths>

namespace dorix {

QString AccountName() {
  for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
    const QString value = qEnvironmentVariable(name);
    if (!value.isEmpty()) return value;
  }
  wchar_t name[257];  // UNLEN + 1
  DWORD size = sizeof name / sizeof name[0];
  if (!GetUserNameW(name, &size) || size == 0) return {};
  return QString::fromWCharArray(name, static_cast<qsizetype>(size - 1));  // size counts the NUL
}

QString AccountDataFolder() {
  const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
  if (!xdg.isEmpty()) return QDir(xdg).absolutePath();
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

}  // namespace dorix
