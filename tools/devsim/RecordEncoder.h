// The device's side of a record: what an emulated device sends in answer to a search.
#pragma once

#include <array>
#include <cstdint>

#include "protocol/Datagram.h"

namespace dorix::devsim {

// Signature at the start, the given command byte, the fields at their offsets, zeros elsewhere.
// Text longer than its field is cut to the field, as a device's own buffer would.
std::array<std::uint8_t, wire::record::kSize> EncodeRecord(const DeviceRecord& record,
                                                           std::uint8_t command = 0x01);

}  // namespace dorix::devsim
