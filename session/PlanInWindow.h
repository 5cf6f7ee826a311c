// A plan applied from one of the window's dialogs, and its outcome shown in the window.
#pragma once

#include "change/PlanRun.h"
#include "session/FormContext.h"

namespace dorix {

// Runs the plan on the window's engine. Then the table lists every device the checks heard, each
// by its latest answer, and the panel shows none of them; when Stop came before any check, the
// table keeps what it had and marks the devices sent a change as from before it, and when it cut
// a later round's check short, the devices sent their change in that round and not heard since
// are marked so too. What could not be used is said in boxes at the end. Each change is
// recorded as sent `by` this ("Assign addresses", the Site view's Apply plan, an undo naming the
// entries it undoes by the plan's row).
PlanResult ApplyPlanInWindow(const FormContext& context, const AddressPlan& plan, const PlanRunHooks& hooks, SentBy by,
                             std::vector<QString> undoes = {});

}  // namespace dorix
