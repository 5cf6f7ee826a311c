// Who already has an address that a change would give a device.
#pragma once

#include <QString>

#include "protocol/Ipv4.h"
#include "table/StringGrid.h"
#include "window/FormState.h"

namespace dorix {

// "<address> is already this computer's address (eth0)." or "... the address of the device in
// row 2 (MAC ...)."; the device with `mac` itself does not count. Empty when nobody has it.
QString AddressHolder(const FormState& state, const StringGrid& grid, const QString& mac, Ipv4Address address);

}  // namespace dorix
