#include "session/FormState.h"

#include "table/DeviceTable.h"

namespace dorix {

const Device* FormState::DeviceAtRow(int row) const { return DeviceOfRow(devices, row); }

DeviceList FormState::DevicesAtRows(const std::vector<int>& rows) const {
  DeviceList chosen;
  for (const int row : rows) {
    if (const Device* d = DeviceAtRow(row)) chosen.push_back(*d);
  }
  return chosen;
}

}  // namespace dorix
