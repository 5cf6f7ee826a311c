// A listed device: what its answer said, where this computer heard it, and what the table tells
// of it. The search makes one per MAC address when a run ends; everything after works on these
// values, and the table shows them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "interfaces/LocalAddresses.h"
#include "protocol/Datagram.h"
#include "protocol/Ipv4.h"
#include "protocol/MacAddress.h"

namespace dorix {

// What the table says of a device beyond its values.
struct DeviceNotes {
  // "Answered on eth0 (10.77.1.1/24) and on eth1 (10.77.2.1/24)"; empty when no interface of the
  // report heard it.
  QString answered;
  // What is wrong with its address or settings, one sentence each with what to do.
  QStringList addressProblems;
  // Its MAC answered from other addresses too; empty when not.
  QString macProblem;
  // New, moved or changed since the search before: "Moved from 10.77.1.21"; empty when not.
  QString sinceLast;
  // What the open site says of it: "Site: Gate 1", and where it differs from the site's plan.
  QStringList site;
  // What a search found of the last change Alter sent it: "Alter's change (entry 3f2a9c1e): as
  // sent", "... not as sent: address still 10.98.1.60"; empty when none.
  QString change;
};

struct Device {
  // Its values, as its first answer of the run gave them.
  DeviceRecord record;
  // Every interface of the report that heard it, in the order they heard it.
  std::vector<LocalAddress> answeredOn;
  // The one to work in: the first of those whose network holds its address, else the first;
  // nothing when no interface of the report heard it.
  std::optional<LocalAddress> heardOn;
  // Other addresses its MAC answered from in the same run: a change names the MAC, so it would
  // reach them all.
  std::vector<Ipv4Address> otherAddresses;
  // Addresses its answers came from that are not the address its record gives: hosts there
  // answered as it.
  std::vector<Ipv4Address> sentFrom;
  // A unicast answer from its own address: the computer reaches it, whatever network it is in.
  bool reachedByUnicast = false;
  // Its MAC answered with these very values more often than one device does: two devices answer
  // as it, at this address (or one repeats its answers).
  bool answeredAsTwo = false;
  DeviceNotes notes;

  MacAddress Mac() const { return record.mac; }
  Ipv4Address Address() const { return record.address; }
};

// The devices of one search, one per MAC, in the order the table lists them.
using DeviceList = std::vector<Device>;

// The device with this MAC; null when none is listed.
const Device* FindDevice(const DeviceList& devices, MacAddress mac);

}  // namespace dorix
