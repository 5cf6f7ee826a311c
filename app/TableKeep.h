// The table's selection, current cell and scroll position kept by device across a watch's
// search: the rows keep their order, but a device gone takes its row with it, so what was
// selected is found again by its MAC.
#pragma once

#include <QItemSelection>
#include <optional>
#include <utility>
#include <vector>

#include "devices/Device.h"
#include "protocol/MacAddress.h"
#include "table/view/StringGridView.h"

namespace dorix {

class TableKeep {
 public:
  // Notes what the view shows of these devices (device i in view row i).
  TableKeep(StringGridView& view, const DeviceList& devices);
  // Selects the same cells of the same devices in `devices` (a device gone leaves its cells
  // unselected), puts the current cell back on its device, and scrolls so that the device at
  // the top stays there (the scroll position as it was when that device is gone).
  void Restore(const DeviceList& devices);

 private:
  StringGridView& view_;
  std::vector<std::pair<MacAddress, std::vector<int>>> selected_;  // columns selected, by device
  bool emptyRowSelected_ = false;
  std::vector<int> emptyRowColumns_;
  std::optional<MacAddress> currentMac_;  // nothing: the current cell is on the empty last row
  int currentColumn_ = -1;                // -1: no current cell
  std::optional<MacAddress> top_;
  int topRow_ = -1;
  int vertical_ = 0;
  int horizontal_ = 0;
};

}  // namespace dorix
