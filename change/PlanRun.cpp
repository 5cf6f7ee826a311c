#include "change/PlanRun.h"

#include <unordered_map>

#include "change/AddressChange.h"
#include "devices/NetworkRules.h"
#include "platform/DeviceText.h"
#include "protocol/Messages.h"
#include "search/SearchRun.h"
#include "session/Inventory.h"

namespace dorix {
namespace {

AlterSettings Settings(const AddressPlan& plan, const PlanRow& row) {
  AlterSettings s;
  s.mac = row.device.Mac();
  s.address = row.address;
  s.mask = plan.mask;
  s.gateway = plan.gateway;
  s.softwarePort = row.softwarePort;
  s.softwareIp = DeviceBytes(row.softwareIp).value_or(std::string());
  s.terminalId = row.terminalId;
  return s;
}

bool Stopped(const PlanRunHooks& hooks) { return hooks.stopAsked && hooks.stopAsked(); }

void Progress(const PlanRunHooks& hooks, const QString& text) {
  if (hooks.progress) hooks.progress(text);
}

// Waits ms on the event loop in half-second steps, so that Stop ends it soon.
void PumpUnlessStopped(Waits& waits, int ms, const PlanRunHooks& hooks) {
  for (int left = ms; left > 0 && !Stopped(hooks); left -= 500) waits.Pump(std::min(left, 500));
}

}  // namespace

QString Verdict::Text() const {
  switch (kind) {
    case Kind::Confirmed: return QStringLiteral("Confirmed");
    case Kind::NotApplied: return QStringLiteral("Not applied");
    case Kind::Different: return QStringLiteral("Different: ") + differences.join(QStringLiteral(", "));
    case Kind::NoAnswer: return QStringLiteral("No answer");
    case Kind::NotVerified: return QStringLiteral("Not verified");
  }
  return {};
}

Verdict JudgeRow(const AddressPlan& plan, const PlanRow& row, const std::optional<DeviceRecord>& answer) {
  if (!answer) return {Verdict::Kind::NoAnswer, {}};
  QStringList differs;
  const auto compare = [&](const char* what, const QString& got, const QString& planned) {
    if (got != planned) differs << QStringLiteral("%1 %2 (planned %3)").arg(QLatin1String(what), got, planned);
  };
  compare("address", AddressText(answer->address), AddressText(row.address));
  compare("mask", AddressText(answer->mask), AddressText(plan.mask));
  compare("gateway", AddressText(answer->gateway), AddressText(plan.gateway));
  compare("Software IP", DeviceText(answer->softwareIp), row.softwareIp);
  compare("Software Port", QString::number(answer->softwarePort), QString::number(row.softwarePort));
  compare("Terminal ID", QString::number(answer->terminalId), QString::number(row.terminalId));
  if (differs.isEmpty()) return {Verdict::Kind::Confirmed, {}};
  // Still at its old address: the change did not take, whatever the device answered to it.
  if (answer->address == row.device.Address()) return {Verdict::Kind::NotApplied, {}};
  return {Verdict::Kind::Different, differs};
}

QString ResultSummary(const std::vector<Verdict>& results) {
  int confirmed = 0, notApplied = 0, different = 0, noAnswer = 0, notVerified = 0;
  for (const Verdict& r : results) {
    switch (r.kind) {
      case Verdict::Kind::Confirmed: ++confirmed; break;
      case Verdict::Kind::NotApplied: ++notApplied; break;
      case Verdict::Kind::Different: ++different; break;
      case Verdict::Kind::NoAnswer: ++noAnswer; break;
      case Verdict::Kind::NotVerified: ++notVerified; break;
    }
  }
  QStringList parts{QStringLiteral("%1 confirmed").arg(confirmed)};
  if (notApplied) parts << QStringLiteral("%1 not applied").arg(notApplied);
  if (different) parts << QStringLiteral("%1 different").arg(different);
  if (noAnswer) parts << QStringLiteral("%1 no answer").arg(noAnswer);
  if (notVerified) parts << QStringLiteral("%1 not verified").arg(notVerified);
  return parts.join(QStringLiteral(", "));
}

int PlanRun::Apply(const AddressPlan& plan, const PlanRunHooks& hooks) {
  if (!plan.CanApply()) return 0;
  // The endpoint may be open from window creation: each change leaves from its own address.
  c_.endpoint.Close();
  const QStringList lost = TakeInventory(c_);  // an adapter plugged or gone since the plan
  int sent = 0;
  const std::size_t total = plan.rows.size();
  const PassFailures failures = RunPasses(
      BroadcastPlaces(c_.state.report), c_.endpoint, c_.waits, {{0}, kAlterWaitMs}, [&](PassPlaces& from) {
        for (const PlanRow& row : plan.rows) {
          Progress(hooks, QStringLiteral("Sending %1 of %2").arg(sent + 1).arg(total));
          const auto message = AlterRequest(Settings(plan, row), AlterForm::Full);
          from.Each([&](const LocalAddress&, std::size_t place) {
            c_.endpoint.BroadcastFrom(place, message, wire::kDiscoveryPort);
          });
          ++sent;
          c_.waits.Pump(0);  // the dialog repaints and hears Stop between devices
          if (Stopped(hooks)) break;
        }
      });
  // The accept and refuse replies carry no MAC: with many changes in flight they cannot be
  // matched to a device, so they decide nothing here. The search after the restart is the
  // truth of what each device took.
  store_.SetAlterResult(ReplyStore::kNoAnswer);
  ReportUnusedAddresses(c_.dialogs, QStringLiteral("The changes were not sent from these local addresses:"),
                        failures.completed > 0 ? QStringLiteral("They were sent from the others.")
                                               : QStringLiteral("Nothing was sent."),
                        lost, failures);
  return failures.completed > 0 ? sent : 0;
}

std::vector<Verdict> PlanRun::Verify(const AddressPlan& plan, int sent, const PlanRunHooks& hooks) {
  std::vector<Verdict> results;
  if (sent <= 0) return results;
  for (int s = plan.restartWaitSeconds; s > 0 && !Stopped(hooks); --s) {
    Progress(hooks, QStringLiteral("Restarting: %1 s").arg(s));
    PumpUnlessStopped(c_.waits, 1000, hooks);
  }
  c_.endpoint.Close();
  store_.ResetReplies();
  const QStringList lost = TakeInventory(c_);
  const std::vector<LocalAddress> places = BroadcastPlaces(c_.state.report);
  SearchRun searchRun(c_, store_);
  std::unordered_map<MacAddress, DeviceRecord> heard;
  PassFailures failures;
  int searches = 0;
  for (int search = 1; search <= kVerifySearches && !Stopped(hooks); ++search) {
    if (search > 1) {
      PumpUnlessStopped(c_.waits, kVerifyGapMs - kSearchWaitMs, hooks);
      if (Stopped(hooks)) break;
    }
    Progress(hooks, QStringLiteral("Searching (%1 of %2)").arg(search).arg(kVerifySearches));
    ++searches;
    // The store keeps what earlier searches heard: a device heard once is not lost again.
    failures = searchRun.Broadcast(places);
    for (const DeviceRecord& r : store_.Records()) heard.emplace(r.mac, r);
    bool all = true;
    for (int i = 0; i < sent && all; ++i) all = heard.contains(plan.rows[i].device.Mac());
    if (all) break;
  }
  searchRun.ClearPanel();
  searchRun.ListReplies(places);
  searchRun.ReportUnsearched(lost, failures);
  for (int i = 0; i < sent; ++i) {
    // Stopped before any search: nothing is known, and "No answer" would say otherwise.
    if (searches == 0) {
      results.push_back({Verdict::Kind::NotVerified, {}});
      continue;
    }
    const auto answer = heard.find(plan.rows[i].device.Mac());
    results.push_back(JudgeRow(plan, plan.rows[i],
                               answer == heard.end() ? std::nullopt : std::optional<DeviceRecord>(answer->second)));
  }
  return results;
}

}  // namespace dorix
