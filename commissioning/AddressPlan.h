// An address plan for many devices at once: what each selected device is to be sent, read
// before anything is sent.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <vector>

#include "commissioning/AddressHolders.h"
#include "devices/Device.h"
#include "protocol/Ipv4.h"
#include "protocol/MacAddress.h"
#include "protocol/Messages.h"
#include "site/Site.h"

namespace dorix {

// The plan dialog's fields as typed. An empty field keeps each device's own value; so does a
// gateway of 0.0.0.0, as in Alter. An empty first address keeps each device's own address.
struct PlanFields {
  QString firstAddress;
  QString mask;
  QString gateway;
  QString softwareIp;
  QString softwarePort;
  QString firstTerminalId;
  QString restartWait;
};

// One selected device, in table order.
struct PlanRow {
  Device device;
  // What it is sent: the values chosen, and its own where a field was left empty. Nothing when
  // it is not planned.
  std::optional<AlterSettings> settings;
  // Why it is not planned ("Left out" when its box is cleared); empty when it is, or when the
  // whole plan is refused.
  QString notPlanned;
  // The addresses passed over for it and why: "Skipped 10.77.1.21 (this computer's address
  // (pc0))."; empty when none.
  QString note;

  // Its settings already are what it would be sent: nothing is sent to it, and notPlanned says
  // "Already as planned".
  bool alreadyAsPlanned = false;
  // Why it cannot be planned, as a reason ("10.77.1.2 is answered by another host, ..."): what
  // its Result says after "Not sent: " once the plan has run. Empty when it is planned, left out
  // or already as planned.
  QString why;

  bool Planned() const { return settings.has_value(); }
  // Not planned, for this reason: "Not planned: <reason>".
  void Refuse(const QString& reason) {
    settings.reset();
    why = reason;
    notPlanned = QStringLiteral("Not planned: ") + reason;
  }
};

inline constexpr const char* kAlreadyAsPlanned = "Already as planned";

struct AddressPlan {
  int restartWaitSeconds = 5;
  // Every selected device, planned or not.
  std::vector<PlanRow> rows;
  // Why nothing may be sent: a field that cannot be read, a mask or gateway no device may have.
  // Empty when the plan may be applied.
  QString refusal;

  std::size_t PlannedCount() const;
  bool CanApply() const { return refusal.isEmpty() && PlannedCount() > 0; }
  // What to ask before anything is sent, in the table's words: a planned device whose MAC
  // answered from several addresses (the change would reach them all). Empty when nothing.
  QStringList Doubts() const;
};

// Whichever way a plan is made, no two devices are planned onto one address (the later row says
// which device has it), and a device whose settings already are what it would be sent is sent
// nothing ("Already as planned").
//
// Plans the devices in their order. With a first address, numbers them from it upwards within
// its network (those heard on another network of this computer from that network's lowest free
// address, with its interface's mask and gateway where those fields are typed), skipping every
// address that is taken: by a holder other than the device itself
// (this computer, a gateway, any listed device, planned or not, a host of the neighbour table),
// by a device planned before it, by its gateway; the network's own address, the addresses
// link-local use reserves, and those Alter refuses. Terminal IDs count up by one from the first
// typed. Every planned row passes the rules of Alter and of the table's notes; a device that
// cannot be planned (a MAC no device has, outside the network that heard it, no address left)
// says why, and is told of no address skipped. Devices whose MAC is in `leftOut` are left out.
AddressPlan MakePlan(const DeviceList& devices, const PlanFields& fields, const std::vector<AddressHolder>& holders,
                     const std::set<MacAddress>& leftOut = {});

// The site's own plan for these found devices: each is sent what its plan says, and its own
// value where the plan says nothing. Every row passes the rules MakePlan's rows pass, a planned
// address another holds is not planned, and neither is an address planned for an earlier row.
AddressPlan PlanFromSite(const std::vector<std::pair<Device, PlannedSettings>>& devices,
                         const std::vector<AddressHolder>& holders, int restartWaitSeconds);

// The dialog's first values: the lowest free address (by the rule of the free-address offer) in
// the network of the interface that heard the first device, that interface's mask, and its
// gateway when it has one; the other fields empty and the restart wait 5 s. Addresses empty
// when the first device was heard on no known interface.
PlanFields PlanDefaults(const DeviceList& devices, const std::vector<AddressHolder>& holders);

}  // namespace dorix
