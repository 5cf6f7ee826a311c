// An address plan for many devices at once: which address and terminal ID each gets, read
// before anything is sent.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "commissioning/AddressHolders.h"
#include "devices/Device.h"
#include "protocol/Ipv4.h"

namespace dorix {

// The plan dialog's fields as typed. Empty "Software IP", "Software Port" and "First terminal
// ID" keep each device's own value.
struct PlanFields {
  QString firstAddress;
  QString mask;
  QString gateway;
  QString softwareIp;
  QString softwarePort;
  QString firstTerminalId;
  QString restartWait;
};

// One device of the plan, in table order.
struct PlanRow {
  Device device;
  Ipv4Address address;         // the new address
  std::uint16_t terminalId = 0;  // the new terminal ID
  QString softwareIp;          // what is sent
  std::uint16_t softwarePort = 0;
  // The addresses passed over for this device and why: "Skipped 10.77.1.21 (this computer's
  // address (pc0))."; empty when none.
  QString note;
};

struct AddressPlan {
  Ipv4Address mask;
  Ipv4Address gateway;
  int restartWaitSeconds = 5;
  std::vector<PlanRow> rows;
  // Why nothing may be sent: a field that cannot be read, a plan past the end of its network,
  // settings the table would mark. Empty when the plan may be applied.
  QString refusal;

  bool CanApply() const { return refusal.isEmpty() && !rows.empty(); }
};

inline constexpr int kDefaultRestartWaitSeconds = 5;  // as the window's own message asks
inline constexpr int kMaxRestartWaitSeconds = 600;

// Numbers the devices from the first address upwards, in their order, skipping every address
// that is taken: by a holder other than a device of the plan (this computer, a gateway, a listed
// device outside the plan, a host of the neighbour table), the gateway typed, and the network's
// own and broadcast addresses. Terminal IDs count up by one from the first typed.
AddressPlan MakePlan(const DeviceList& devices, const PlanFields& fields, const std::vector<AddressHolder>& holders);

// The dialog's first values: the lowest free address (by the rule of the free-address offer) in
// the network of the interface that heard the first device, and that interface's mask and
// gateway; the other fields empty and the restart wait 5 s. Addresses empty when the first
// device was heard on no known interface.
PlanFields PlanDefaults(const DeviceList& devices, const std::vector<AddressHolder>& holders);

}  // namespace dorix
