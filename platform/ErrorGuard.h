// Every handler runs inside this guard: an error ends the handler, is shown in the error box,
// and the program goes on. Nothing is ever thrown into Qt's event loop.
#pragma once

#include <functional>

#include "platform/Dialogs.h"

namespace dorix {

// Returns false when f ended with an error.
bool RunGuarded(Dialogs& dialogs, const std::function<void()>& f);

}  // namespace dorix
