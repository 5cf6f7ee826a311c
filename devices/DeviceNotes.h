// What the table tells of each listed device beyond its values: the interface that heard it,
// and what an installer must fix before the device works in that network.
#pragma once

#include "devices/Device.h"
#include "interfaces/LocalAddresses.h"

namespace dorix {

// Notes every device of the list: where it answered; its address, with why and what to do, when
// it is outside the network that heard it, when its own settings do not hold together, or when
// another device has the same address; its MAC when no device has it, or when that MAC answered
// from two addresses.
void NoteDevices(DeviceList& devices, const InterfaceReport& report);

}  // namespace dorix
