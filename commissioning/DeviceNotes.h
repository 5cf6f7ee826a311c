// What the table tells of each listed device beyond its texts: the interface that heard it,
// and what an installer must fix before the device works in that network.
#pragma once

#include <QString>
#include <map>
#include <span>

#include "interfaces/AnswerOrigin.h"
#include "interfaces/LocalAddresses.h"
#include "table/StringGrid.h"

namespace dorix {

// Notes the listed devices, row by row: every cell tells where the device answered; the IP
// Address cell is marked, with why and what to do, when the address is outside the network
// that heard it, when the device's own settings do not hold together, or when another row has
// the same address; the MAC Address cell is marked when that MAC answered from two addresses.
// Returns, by MAC text, the computer's address that heard each device.
std::map<QString, LocalAddress> NoteDevices(StringGrid& grid, std::span<const std::uint8_t> records,
                                            std::span<const AnswerOrigin> origins, const InterfaceReport& report);

}  // namespace dorix
