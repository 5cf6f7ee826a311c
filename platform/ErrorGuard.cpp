/*
 * Runs a callback and turns whatever it throws into an error box and a false result.
 */
#include "platform/ErrorGuard.h"

#include <exception>

namespace dorix {

bool RunGuarded(Dialogs& dialogs, const std::function<void()>& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    // Showing the box may throw too; that is swallowed so the caller still gets false.
    try {
      dialogs.ShowError(ErrorBoxText(QString::fromUtf8(e.what())));
    } catch (...) {
    }
  } catch (...) {
    try {
      dialogs.ShowError(QString());
    } catch (...) {
    }
  }
  return false;
}

}  // namespace dorix
