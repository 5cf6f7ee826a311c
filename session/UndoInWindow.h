// The undo of journal entries from the window's History: searched, asked, recorded, sent through
// the plan run and its outcome shown in the table.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "change/Undo.h"
#include "session/FormContext.h"

namespace dorix {

struct UndoOutcome {
  bool sent = false;  // something was sent
  // What to tell the user: each device's result, or why nothing was sent; empty when the user
  // said No.
  QString text;
};

// Searches by broadcast, plans the undo of the entries, asks first (listing each device with
// what it is given back or why not), then once for each device changed since (No is the
// default: it is left alone); then runs it as the window applies a plan, each change recorded as
// an undo naming the entry it undoes, and its outcome shown in the table.
UndoOutcome UndoInWindow(const FormContext& context, const std::vector<const JournalEntry*>& chosen,
                         const PlanRunHooks& hooks);

}  // namespace dorix
