// The adapter inventory as the window keeps it: taken at start-up and again before every
// search and address change.
#pragma once

#include <QStringList>

namespace dorix {

struct FormContext;

// Takes the adapter inventory again. When it changed since the last time, the report in the
// memo is written anew, as at start-up, and the addresses to search follow it. Returns, one per
// line, the addresses searched last time that are no longer searched, and why. When the
// inventory cannot be read, the last one stays (at start-up: none, and the memo says why).
QStringList TakeInventory(const FormContext& c);

}  // namespace dorix
