#include "session/SearchRun.h"

#include <QDateTime>
#include <algorithm>
#include <optional>

#include "devices/SearchChanges.h"
#include "platform/Convert.h"
#include "platform/ScopeExit.h"
#include "session/AlterRun.h"
#include "site/Site.h"
#include "table/DeviceTable.h"

namespace dorix {

// "192.168.0.0" sweeps the /24 network; "192.168.0.100" is one host, as its last two characters
// are "00", not ".0".
std::optional<SearchQuery> QueryOfSearchBox(const FormView& view) {
  if (!view.SpecificAddressChecked()) return SearchQuery::Broadcast();
  const QString typed = view.Text(Field::SweepAddress);
  const auto address = ReadTypedAddress(typed);
  if (!address) return std::nullopt;
  return typed.endsWith(QLatin1String(".0")) ? SearchQuery::Sweep(*address) : SearchQuery::Host(*address);
}

void SearchRun::Run() {
  c_.state.devices.clear();
  ShowDevices(c_.view.Grid(), c_.state.devices);
  ClearPanel();

  // The mode cannot change during a run: the Search box is disabled while a specific address
  // is searched, and a broadcast run handles no window messages.
  const auto query = QueryOfSearchBox(c_.view);
  if (!query) {
    c_.dialogs.ShowMessage(QString::fromLatin1(kAddressFail));
    return;
  }
  SearchHooks hooks;
  hooks.progress = [this](int hosts) { c_.view.SetSweepProgress(hosts); };
  hooks.listed = [this](const DeviceList& devices) {
    c_.state.devices = devices;
    ShowDevices(c_.view.Grid(), c_.state.devices);
  };
  hooks.stopAsked = [this] { return !c_.state.scanning; };
  SearchResult result = Search(c_.Engine(), *query, hooks);
  unsearched_.reset();
  if (!result.Searched()) {
    // No search was made: the last one stays the one the next is compared with, and the site
    // keeps where its devices were last seen.
    unsearched_ = std::move(result);
    return;
  }
  Present(std::move(result.devices));
  ShowTroubles(result.Troubles());
}

void SearchRun::ShowUnsearched(const SearchResult& result) {
  // The line under the progress bar says it while it lasts, in the box's first words.
  c_.view.ShowSearchChanges(result.UnsearchedLine(), {});
}

void SearchRun::ShowTroubles(const QStringList& troubles) {
  for (const QString& text : troubles) c_.dialogs.ShowError(text);
}

void SearchRun::ClearPanel() {
  for (const FieldGroup group : kFieldGroups) c_.view.SetOctetTexts(group, {"0", "0", "0", "0"});
  c_.view.SetText(Field::Mac, QString());
  c_.state.selectedMac.reset();
}

void SearchRun::EmptyPanel() {
  ClearPanel();
  c_.view.SetText(Field::SoftwareIp, QString());
  c_.view.SetText(Field::SoftwarePort, QStringLiteral("0"));
  c_.view.SetText(Field::TerminalId, QStringLiteral("0"));
}

void SearchRun::Present(DeviceList devices) {
  if (c_.state.searched) {
    const SearchChanges changes = CompareSearches(c_.state.previous, devices);
    NoteChanges(devices, changes);
    c_.view.ShowSearchChanges(changes.Summary(), changes.Details());
  }
  if (c_.state.site) {
    const bool seen = std::any_of(devices.begin(), devices.end(),
                                  [&](const Device& d) { return c_.state.site->Get().Find(d.Mac()) != nullptr; });
    if (seen) {
      const QDateTime now = QDateTime::currentDateTime();
      UpdateLastSeen(c_.state.site->Edit(), devices, now.toOffsetFromUtc(now.offsetFromUtc()));
    }
    NoteSite(devices, c_.state.site->Get());
  }
  // A device Alter changed, heard again: the change's verdict.
  for (const QString& trouble : JudgeAltered(c_.state, devices, devices)) c_.dialogs.ShowError(trouble);
  c_.state.devices = std::move(devices);
  c_.state.previous = c_.state.devices;
  c_.state.searched = true;
  ShowDevices(c_.view.Grid(), c_.state.devices);
}

void SearchRun::Refresh() {
  // The window is back to normal however the search ends, an error included.
  ScopeExit restore([this] { RestoreNormalState(); });
  if (c_.view.SpecificAddressChecked()) {
    c_.view.SetSearching(true);
    c_.state.scanning = true;
    if (!ReadTypedAddress(c_.view.Text(Field::SweepAddress))) {
      c_.dialogs.ShowMessage(QString::fromLatin1(kAddressFail));
      c_.view.SetText(Field::SweepAddress, QString());
      return;
    }
  }
  Run();
  if (unsearched_) {
    ShowUnsearched(*unsearched_);
    ShowTroubles(unsearched_->Troubles());
  }
}

void SearchRun::RestoreNormalState() {
  c_.view.SetSearching(false);
  c_.state.scanning = false;
}

}  // namespace dorix
