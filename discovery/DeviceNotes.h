// What the table tells of each listed device beyond its texts: the interface that heard it,
// and what an installer must fix before the device works in that network.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <span>

#include "discovery/NetworkRules.h"
#include "discovery/ReplyStore.h"
#include "form/LocalAddresses.h"
#include "platform/StringGrid.h"

namespace dorix {

// The computer's address that heard an answer: on Linux the interface it came in on, and of
// that interface's addresses the one whose network holds the device, else the one it came in
// on; on Windows the bound address itself. Nothing when the report has no such address.
std::optional<LocalAddress> HeardOn(const net::Local& local, std::uint32_t deviceAddress,
                                    const InterfaceReport& report);

// "eth0 (10.77.1.1/24)"
QString InterfaceText(const LocalAddress& address);
Ipv4Network NetworkOf(const LocalAddress& address);

// Notes the listed devices, row by row: every cell tells where the device answered; the IP
// Address cell is marked, with why and what to do, when the address is outside the network
// that heard it, when the device's own settings do not hold together, or when another row has
// the same address; the MAC Address cell is marked when that MAC answered from two addresses.
// Returns, by MAC text, the computer's address that heard each device.
std::map<QString, LocalAddress> NoteDevices(StringGrid& grid, std::span<const std::uint8_t> records,
                                            std::span<const RecordOrigin> origins, const InterfaceReport& report);

}  // namespace dorix
