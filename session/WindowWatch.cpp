#include "session/WindowWatch.h"

#include <unordered_map>

#include "devices/DeviceNotes.h"
#include "devices/SearchChanges.h"
#include "search/Search.h"
#include "session/AlterRun.h"
#include "session/SearchRun.h"
#include "site/Site.h"
#include "table/DeviceTable.h"

namespace dorix {
namespace {

QDateTime Now() {
  const QDateTime now = QDateTime::currentDateTime();
  return now.toOffsetFromUtc(now.offsetFromUtc());
}

}  // namespace

void WindowWatch::Start(int misses) {
  watch_.emplace(misses);
  watch_->Update(c_.state.devices, Now());
}

WindowWatch::Outcome WindowWatch::Search(Waits& waits, const std::function<bool()>& stopAsked) {
  Outcome outcome;
  if (!watch_) Start();
  const auto query = QueryOfSearchBox(c_.view);
  if (!query) {
    outcome.badAddress = true;
    return outcome;
  }
  const FormContext& c = c_;
  // The window's engine with these waits.
  const dorix::Engine window = c.Engine();
  const dorix::Engine engine{window.endpoint,  window.store,         waits,         window.adapters, window.probe,
                             window.inventory, window.reportWritten, window.journal};
  SearchHooks hooks;
  // A sweep shows how far it is; its devices are shown once it is whole.
  hooks.progress = [&c](int hosts) { c.view.SetSweepProgress(hosts); };
  hooks.stopAsked = stopAsked;
  SearchResult result = dorix::Search(engine, *query, hooks);
  outcome.troubles = result.Troubles();
  if (stopAsked && stopAsked()) return outcome;
  if (!result.Searched()) {
    // Not taken: a search from no address would count as a miss for every device.
    c_.view.ShowSearchChanges(result.UnsearchedLine(), {});
    return outcome;
  }
  if (!watch_) return outcome;  // stopped while the search ran

  if (c_.state.site) {
    std::unordered_map<MacAddress, QString> devices;
    for (const SiteDevice& d : c_.state.site->Get().devices) devices.emplace(d.mac, d.label);
    watch_->SetSite(std::move(devices));
  } else {
    watch_->SetLabels({});
  }
  const DeviceList before = watch_->Current();
  const QDateTime now = Now();
  outcome.events = watch_->Update(result.devices, now);
  outcome.taken = true;
  Present(result.devices, before, now);
  outcome.dropped = log_.Add(outcome.events);
  return outcome;
}

void WindowWatch::Present(const DeviceList& found, const DeviceList& before, const QDateTime& now) {
  DeviceList devices = watch_->Current();
  NoteDevices(devices, c_.state.inventory.report);
  const SearchChanges changes = CompareSearches(before, devices);
  NoteChanges(devices, changes);
  // A device missed by fewer than K searches keeps its row with its last values, and says so.
  const std::vector<WatchedDevice>& listed = watch_->Listed();
  for (std::size_t i = 0; i < devices.size() && i < listed.size(); ++i) {
    const int misses = listed[i].misses;
    if (misses == 0) continue;
    devices[i].notes.sinceLast =
        misses == 1 ? QStringLiteral("Not heard by the last search: it is gone once %1 searches in a row miss it")
                          .arg(watch_->Misses())
                    : QStringLiteral("Not heard by the last %1 searches: it is gone once %2 searches in a row miss it")
                          .arg(misses)
                          .arg(watch_->Misses());
  }
  c_.view.ShowSearchChanges(changes.Summary(), changes.Details());
  site_.NoteSeen(found, now);
  if (c_.state.site) NoteSite(devices, c_.state.site->Get());
  // A device Alter changed, heard by this search: the change's verdict.
  for (const QString& trouble : JudgeAltered(c_.state, found, devices)) c_.dialogs.ShowError(trouble);
  c_.state.devices = std::move(devices);
  c_.state.previous = c_.state.devices;
  c_.state.searched = true;
  UpdateDevices(c_.view.Grid(), c_.state.devices);
}

}  // namespace dorix
