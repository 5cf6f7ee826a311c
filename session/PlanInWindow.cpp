#include "session/PlanInWindow.h"

#include <algorithm>

#include "session/SearchRun.h"
#include "table/DeviceTable.h"

namespace dorix {

namespace {

// A device whose change was sent but not yet checked: its row, as the table had it, says so.
void MarkFromBeforeTheChange(Device& d) {
  d.notes.addressProblems.prepend(
      QStringLiteral("A change was sent to this device: this row is from before it. Search again (Refresh) once it has "
                     "restarted."));
}

}  // namespace

PlanResult ApplyPlanInWindow(const FormContext& c, const AddressPlan& plan, const PlanRunHooks& hooks, SentBy by,
                             std::vector<QString> undoes) {
  PlanResult result = PlanRun(c.Engine(), by, std::move(undoes)).Run(plan, hooks);
  SearchRun window(c);
  if (result.checked) {
    // Stop cut a later round's check short: those sent their change again and not heard since
    // are listed as an earlier check heard them, or as the table had them.
    DeviceList devices = *result.checked;
    for (std::size_t i = 0; i < plan.rows.size() && i < result.verdicts.size(); ++i) {
      if (!result.verdicts[i] || result.verdicts[i]->kind != Verdict::Kind::NotVerified) continue;
      const MacAddress mac = plan.rows[i].device.Mac();
      const auto heard = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.Mac() == mac; });
      if (heard != devices.end()) {
        MarkFromBeforeTheChange(*heard);
      } else {
        devices.push_back(plan.rows[i].device);
        MarkFromBeforeTheChange(devices.back());
      }
    }
    window.EmptyPanel();
    window.Present(std::move(devices));
  } else if (plan.CanApply()) {
    // Nothing is known of the devices sent a change: their rows say that they are from before it.
    for (Device& d : c.state.devices) {
      if (std::find(result.sent.begin(), result.sent.end(), d.Mac()) != result.sent.end()) MarkFromBeforeTheChange(d);
    }
    ShowDevices(c.view.Grid(), c.state.devices);
    window.EmptyPanel();
  }
  window.ShowTroubles(result.troubles);
  return result;
}

}  // namespace dorix
