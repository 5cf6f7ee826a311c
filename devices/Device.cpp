/*
 * Looks a device up by MAC; the pointer returned aims into the caller's list and dies with it.
 */
#include "devices/Device.h"

#include <algorithm>

namespace dorix {

const Device* FindDevice(const DeviceList& devices, MacAddress mac) {
  const auto found = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.Mac() == mac; });
  return found == devices.end() ? nullptr : &*found;
}

}  // namespace dorix
