// Whether some host already answers for an address on the computer's links, asked of the
// network itself before an address is given to a device: a printer or a camera that has never
// talked to the computer is in no list and no table, but it answers when its address is
// resolved.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "protocol/Ipv4.h"
#include "protocol/MacAddress.h"

namespace dorix {

struct ProbeVerdict {
  enum class Kind {
    Answered,      // a host answered for the address: `mac` is its hardware address
    NoAnswer,      // on one of the computer's links, and no host answered within the wait
    ThisComputer,  // one of the computer's own addresses
    NotOnLink,     // behind a gateway, or on none of the computer's networks: nobody there can be asked
    Unchecked,     // the system could not ask (a link without address resolution, a broadcast
                   // address, a system that cannot send the request): never to be taken as free
  };
  Kind kind = Kind::Unchecked;
  Ipv4Address address;
  std::optional<MacAddress> mac;
  // Answered: how long ago (ms) the host last confirmed the address, 0 when it answered this
  // probe. More when the system's table remembered an earlier answer and had no time to ask
  // again (the host may since have gone); nothing where the system does not say.
  std::optional<int> heardMsAgo;
  // What the system said, in words that follow the address: "is answered by
  // 52:54:00:12:34:56 on eth0", "is behind the gateway 10.77.1.254", "cannot be asked here:
  // the system sends no ARP request (SendARP: not supported)".
  QString why;

  bool operator==(const ProbeVerdict&) const = default;
};

// "NoAnswer", "Answered" ...: for logs and test names.
const char* KindName(ProbeVerdict::Kind kind);

// The wait a probe gets before a change: long enough for a second ARP request a second after the
// first (a host that missed one has another chance), short enough that a plan of 250 addresses
// is probed within 2 s.
inline constexpr int kProbeWaitMs = 1500;

class AddressProbe {
 public:
  virtual ~AddressProbe() = default;
  // Every address at once, one verdict each in the same order. At most about `timeoutMs` in
  // all: returns as soon as every address has a verdict, and at the end of the wait an address
  // nobody has answered yet is NoAnswer. Sends nothing but what resolving the addresses sends:
  // the link's ARP requests, and on Linux the one empty datagram that starts the resolution,
  // which goes out only to a host that answered.
  virtual std::vector<ProbeVerdict> Probe(const std::vector<Ipv4Address>& addresses, int timeoutMs) = 0;
};

// The system's own: on Linux a datagram to each address makes the kernel resolve it on the link
// its route takes, and the neighbour table (netlink) says who answered; on Windows SendARP of
// the IP Helper, many at once. Under Wine, whose SendARP cannot ask, an address on a link is
// Unchecked.
std::unique_ptr<AddressProbe> SystemAddressProbe();
// One that asks nothing: every address is Unchecked ("cannot be asked here"). For whoever was
// given no probe.
std::unique_ptr<AddressProbe> NoAddressProbe();

// For the system's probes: a verdict with the words that follow its address.
ProbeVerdict MakeVerdict(ProbeVerdict::Kind kind, Ipv4Address address, QString why);
// Asks `hosts` only for each distinct host's address, once and in the order given; an address
// that is no host's is Unchecked, and one given again has its first's verdict.
std::vector<ProbeVerdict> ProbeEachHostOnce(
    const std::vector<Ipv4Address>& addresses,
    const std::function<std::vector<ProbeVerdict>(const std::vector<Ipv4Address>& hosts)>& hosts);

}  // namespace dorix
