#include "session/PlanInWindow.h"

#include <algorithm>

#include "session/SearchRun.h"
#include "table/DeviceTable.h"

namespace dorix {

PlanResult ApplyPlanInWindow(const FormContext& c, const AddressPlan& plan, const PlanRunHooks& hooks, SentBy by,
                             std::vector<QString> undoes) {
  PlanResult result = PlanRun(c.Engine(), by, std::move(undoes)).Run(plan, hooks);
  SearchRun window(c);
  if (result.checked) {
    window.EmptyPanel();
    window.Present(*result.checked);
  } else if (plan.CanApply()) {
    // Nothing is known of the devices sent a change: their rows say that they are from before it.
    for (Device& d : c.state.devices) {
      if (std::find(result.sent.begin(), result.sent.end(), d.Mac()) != result.sent.end()) {
        d.notes.addressProblems.prepend(QStringLiteral(
            "A change was sent to this device: this row is from before it. Search again (Refresh) once it has "
            "restarted."));
      }
    }
    ShowDevices(c.view.Grid(), c.state.devices);
    window.EmptyPanel();
  }
  window.ShowTroubles(result.troubles);
  return result;
}

}  // namespace dorix
