// Where a device's answer reached this computer, and what that says about the device.
#pragma once

#include <optional>

#include "interfaces/LocalAddresses.h"
#include "platform/Socket.h"
#include "protocol/Ipv4.h"

namespace dorix {

// What is known of a stored record beyond its bytes.
struct AnswerOrigin {
  // The computer's address and interface that heard the device's first answer.
  net::Local heardOn;
  // Another device address that answered later in the same run with this record's MAC address:
  // an address change names the MAC, so it would reach both.
  std::optional<Ipv4Octets> alsoAnsweredFrom;
};

// The computer's address that heard an answer: on Linux the interface it came in on, and of
// that interface's addresses the one whose network holds the device, else the one it came in
// on; on Windows the bound address itself. Nothing when the report has no such address.
std::optional<LocalAddress> HeardOn(const net::Local& local, Ipv4Address deviceAddress, const InterfaceReport& report);

}  // namespace dorix
