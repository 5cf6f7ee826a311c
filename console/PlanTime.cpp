#include "console/PlanTime.h"

#include "change/AddressChange.h"
#include "change/PlanRun.h"
#include "commissioning/AddressPlan.h"
#include "search/Search.h"

namespace dorix::console {

int PlanRoundSeconds() {
  // Each round sends every change within one wait of the address change, then, after the
  // restart wait, searches while a device sent its change has not answered.
  const int ms = kAlterWaitMs + (kVerifySearches - 1) * kVerifyGapMs + kSearchWaitMs;
  return (ms + 999) / 1000;
}

int PlanLongestSeconds(int restartWaitSeconds) { return kPlanRounds * (restartWaitSeconds + PlanRoundSeconds()); }

QString PlanTimeText() {
  return QStringLiteral(
             "A device still at its old address, or not heard, is sent its change again: up to %1 rounds, each the "
             "restart wait and then up to %2 check searches %3 s apart (fewer once every device sent a change has "
             "answered), so at most about %1 times (S + %4) s with --restart-wait S: %5 s with the default.")
      .arg(kPlanRounds)
      .arg(kVerifySearches)
      .arg(kVerifyGapMs / 1000)
      .arg(PlanRoundSeconds())
      .arg(PlanLongestSeconds(kDefaultRestartWaitSeconds));
}

QString InterruptText(bool report) {
  return QStringLiteral(
             "Ctrl+C stops the run as the window's Stop does: no more changes are sent, the restart wait and the "
             "checks end at once, and what is known is printed (a device not yet sent its change reads Not sent, one "
             "sent it Not verified when Stop came before a check heard it after its latest change, else what the "
             "checks "
             "heard of it)%1; the exit status is "
             "then 1 unless every device was already confirmed. A second Ctrl+C ends the program at once: nothing "
             "more is printed%2.")
      .arg(report ? QStringLiteral(", and the report is written") : QString(),
           report ? QStringLiteral(" and no report written") : QString());
}

}  // namespace dorix::console
