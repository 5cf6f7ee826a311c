// Whether another host already answers for a new address, asked of the computer's links before
// a change is sent: a printer or camera that never talked to this computer is in no list and no
// table, but it answers when its address is resolved.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "commissioning/AddressPlan.h"
#include "commissioning/FreeAddress.h"
#include "devices/Device.h"
#include "platform/AddressProbe.h"

namespace dorix {

// How a new address stands on the links, for the device it is to be given to.
struct LinkCheck {
  enum class Kind {
    Free,       // nobody answers for it, or only the device itself
    Taken,      // another host answers for it (or it is this computer's)
    Unchecked,  // it could not be asked (behind a router, no address resolution here): never free
  };
  Kind kind = Kind::Unchecked;
  ProbeVerdict verdict;

  // "10.77.1.20 is answered by another host, 52:54:00:12:34:56"; "10.77.5.20 was not checked for
  // other hosts: it is behind the gateway 10.77.1.254"; empty when free.
  QString Text() const;
};

// The probe's verdict for the device with `mac`. An answer remembered from before (not given to
// this probe) by a device now listed elsewhere is no answer: that device has moved.
LinkCheck JudgeLink(const ProbeVerdict& verdict, MacAddress mac, const DeviceList& listed = {});

// The new address of a change to the device, probed; nothing when the address stays as it is.
std::optional<LinkCheck> CheckNewAddress(AddressProbe& probe, MacAddress mac, Ipv4Address current, Ipv4Address next,
                                         const DeviceList& listed = {});

// Every new address of the plan, probed at once: a row whose new address another host answers
// for is left unplanned, saying why; a row whose address could not be asked says so in its note.
// The rows that keep their address are not asked. Returns the other hosts that answered, as
// holders of their addresses (what the network map shows of them, what a new plan skips).
std::vector<AddressHolder> CheckPlanAddresses(AddressProbe& probe, AddressPlan& plan, const DeviceList& listed = {});

// The free-address offer for the device, probed: the lowest free address of its network that no
// other host on the link answers for (the first few free ones are asked at once). Unchecked: the
// offer stands, and says so.
struct ProbedOffer {
  FreeAddressOffer offer;
  std::optional<LinkCheck> check;  // of the address offered; nothing when none is
};
std::optional<ProbedOffer> OfferProbedFreeAddress(AddressProbe& probe, const Device& device,
                                                  std::vector<AddressHolder> holders, const DeviceList& listed);

}  // namespace dorix
