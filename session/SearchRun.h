// The window's search: Refresh, STOP and the search run itself, with the Search box read once and
// the devices found shown in the table.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "search/Search.h"
#include "session/FormContext.h"

namespace dorix {

inline constexpr const char* kAddressFail = "IP Address input Fail!";

// The query the Search box asks for: by broadcast, or the typed host, or the sweep of its /24
// when it ends in ".0"; nothing when the typed address is none.
std::optional<SearchQuery> QueryOfSearchBox(const FormView& view);

class SearchRun {
 public:
  explicit SearchRun(const FormContext& context) : c_(context) {}

  // Empties the table and the edit panel, and searches in the mode of the Search box: by
  // broadcast, or the typed host, or the sweep of its /24 when it ends in ".0". The devices are
  // listed as they answer and presented at the end; addresses that could not be used are named
  // in one box afterwards. When no search can be made (no address to search from) nothing is
  // presented and the search before stays the one the next is compared with; the start-up's
  // run says no more than its empty table and memo.
  void Run();
  // Refresh: checks a typed address, runs the search and puts the window back to normal. A
  // search that could not be made is said in a box and on the line under the progress bar.
  void Refresh();
  // STOP: ends a running sweep after its current host.
  void Stop() { c_.state.scanning = false; }
  // The edit panel's addresses to 0 and no device selected, as at the start of a search.
  void ClearPanel();
  // The whole panel as the window first shows it: addresses 0, no MAC, no Software IP, port and
  // terminal ID 0, no device selected. After a plan, a panel is one whole device or empty.
  void EmptyPanel();
  // A search's result: what changed since the search before (the status line and the rows'
  // notes), the open site's labels and plan on the rows and its devices last seen now; then
  // the devices are the session's and the table shows them.
  void Present(DeviceList devices);
  // The boxes naming what could not be used; nothing when all went well.
  void ShowTroubles(const QStringList& troubles);
  // A search that could not be made, on the line under the progress bar.
  void ShowUnsearched(const SearchResult& result);

 private:
  // Why the last run could not search; empty when it did.
  std::optional<SearchResult> unsearched_;
  void RestoreNormalState();

  FormContext c_;
};

}  // namespace dorix
