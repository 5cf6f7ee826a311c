/*
 * Prefers what the environment says about the account and its data folder; a variable that is
 * unset or empty leaves the answer to the system.
 */
#include "platform/Account.h"

#include <QDir>

namespace dorix {

QString AccountName() {
  for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
    const QString value = qEnvironmentVariable(name);
    if (!value.isEmpty()) return value;
  }
  return SystemAccountName();
}

QString AccountDataFolder() {
  const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
  if (!xdg.isEmpty()) return QDir(xdg).absolutePath();
  return SystemDataFolder();
}

}  // namespace dorix
