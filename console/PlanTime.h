// How long `set` and `apply` can take, and what Ctrl+C does to them, as their help says it: from
// the plan run's own constants, so that the help cannot say otherwise than the run does.
#pragma once

#include <QString>

namespace dorix::console {

// The longest one round of a plan run takes beside its restart wait, in whole seconds rounded
// up: its sends and up to three check searches 7 s apart.
int PlanRoundSeconds();
// The longest a plan run takes with this restart wait, in seconds: every round, each device
// still at its old address or not heard.
int PlanLongestSeconds(int restartWaitSeconds);

// "A device still at its old address, or not heard, ...: at most about 3 times (S + 15) s ...".
QString PlanTimeText();
// What Ctrl+C does during the plan run, and the exit status after it; `report`: the command
// writes a report.
QString InterruptText(bool report);

}  // namespace dorix::console
