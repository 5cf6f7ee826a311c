// The devices of a search, read once from what the reply store kept.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "devices/Device.h"
#include "interfaces/AnswerOrigin.h"
#include "interfaces/LocalAddresses.h"

namespace dorix {

// One device per stored record (the store keeps one per MAC), grouped by the address of
// `places` that heard it, in the order of the places and in arrival order within each (as when
// each address had its own wait); those heard on none of the places come last. Each knows the
// interfaces that heard it and carries its notes. Only whole records are read. With the number
// of requests each place sent (0 when it is not known, as in a sweep), a MAC that answered more
// often than one device does is noted as two devices.
DeviceList ReadDevices(std::span<const std::uint8_t> records, std::span<const AnswerOrigin> origins,
                       const std::vector<LocalAddress>& places, const InterfaceReport& report,
                       int requestsPerPlace = 0);

}  // namespace dorix
