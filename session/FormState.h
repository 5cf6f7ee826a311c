// State of the main window that outlives one handler.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "devices/Device.h"
#include "interfaces/Inventory.h"
#include "journal/ChangeRecorder.h"
#include "protocol/MacAddress.h"
#include "site/OpenSite.h"

namespace dorix {

struct FormState {
  // The computer's adapters and the addresses that get a pass. Taken at start-up and again at
  // the start of every search and address change.
  Inventory inventory;

  // The devices the last search found, in the table's order: device i is in row i + 1.
  DeviceList devices;

  // The devices the search before found, and whether there was one: what the status line
  // compares with.
  DeviceList previous;
  bool searched = false;

  // The site open in the window; null when none is.
  std::unique_ptr<OpenSite> site;

  // The device selected in the table; nothing when none is.
  std::optional<MacAddress> selectedMac;
  // A subnet sweep goes on while this is set; STOP clears it.
  bool scanning = false;

  // Where every change the window sends is recorded before it is sent (with the open site's
  // name, file and labels, and the site's own copy); the window sends nothing without it.
  ChangeRecorder* journal = nullptr;
  // Alter's entries that no search has heard the device of since: the next one that does gives
  // their verdict.
  std::vector<JournalEntry> altered;
  // What that verdict said, on the device's row until Alter sends it another change:
  // "Alter's change (entry 3f2a9c1e): not as sent: address still 10.98.1.60".
  std::unordered_map<MacAddress, QString> alterNotes;

  // The device a table row shows; null for any other row.
  const Device* DeviceAtRow(int row) const;
  // The devices of these rows, in order; rows that show none are left out.
  DeviceList DevicesAtRows(const std::vector<int>& rows) const;
};

}  // namespace dorix
