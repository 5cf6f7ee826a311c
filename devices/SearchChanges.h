// What changed between two searches: devices new, gone, moved to another address, or with other
// settings. The window says it under the progress bar and on the rows.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "devices/Device.h"
#include "devices/DeviceFields.h"
#include "devices/Settings.h"

namespace dorix {

// The settings whose values differ from `was` to `now`, compared as values, in their order.
std::vector<Setting> DifferentSettings(const DeviceRecord& was, const DeviceRecord& now);
// "gateway 10.77.1.1 (was 10.77.1.254)": one text per setting that differs, the address left out.
QStringList SettingsDifferences(const DeviceRecord& was, const DeviceRecord& now);

struct SearchChanges {
  std::vector<MacAddress> appeared;
  std::vector<Device> gone;  // as the search before listed them
  struct Moved {
    MacAddress mac;
    Ipv4Address from;
    Ipv4Address to;
  };
  std::vector<Moved> moved;
  struct Changed {
    MacAddress mac;
    QStringList differences;  // "gateway 10.77.1.1 (was 10.77.1.254)", one per setting
  };
  std::vector<Changed> changed;  // at the same address, with other settings

  bool Any() const { return !appeared.empty() || !gone.empty() || !moved.empty() || !changed.empty(); }
  // "Since the last search: 1 new, 1 gone, 2 moved" (and "1 changed"); "Since the last search:
  // no change".
  QString Summary() const;
  // One line per device: "New: 00 0E 0C 01 00 05 at 10.77.1.25 (DORIX-100)", "Gone: ... last at
  // 10.77.1.23", "Moved: ... from 10.77.1.21 to 10.77.1.30", "Changed: ... gateway ... (was ...)".
  QStringList Details() const;
};

// The changes from `before` to `now`, by MAC; each list in the order of the table it comes from.
SearchChanges CompareSearches(const DeviceList& before, const DeviceList& now);

// Notes each device of `now` that is new, moved or changed: "New since the last search", "Moved
// from 10.77.1.21", "Changed since the last search: gateway 10.77.1.1 (was 10.77.1.254)".
void NoteChanges(DeviceList& now, const SearchChanges& changes);

}  // namespace dorix
