// The computer's own IPv4 addresses: the interface report shown in the memo, and the addresses
// every search and address change goes out from.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/AdapterQuery.h"
#include "platform/Socket.h"
#include "protocol/Ipv4.h"

namespace dorix {

inline constexpr int kMaxAddressesPerAdapter = 16;

struct LocalAddress {
  QString adapter;  // the adapter's description
  unsigned ifIndex = 0;
  Ipv4Address ip;
  Ipv4Address mask;
  Ipv4Address gateway;  // the adapter's first gateway; 0.0.0.0 when it has none
  // Why it gets no pass; empty when it is searched.
  QString notSearched;
  // Its interface can broadcast; one that cannot is searched only for a specific address.
  bool broadcast = true;

  bool Searched() const { return notSearched.isEmpty(); }
  Ipv4Network Network() const { return {ip, mask}; }
  QString IpText() const { return QString::fromStdString(ip.Text()); }
  // "eth0 (10.77.1.1/24)"
  QString InterfaceText() const;
};

struct InterfaceReport {
  QStringList lines;                    // the memo's lines after its first, empty one
  std::vector<LocalAddress> addresses;  // every reported address, in the report's order
};

// Per adapter with an IPv4 address: its description, a line of asterisks, a block of seven
// lines per address (at most 16 of each adapter), an empty line. Every such adapter is taken,
// however many there are. An address that gets no pass says why in one more line of its block:
// its interface is down or has no link. An address whose interface cannot broadcast says so
// ("Not searched by broadcast: point-to-point link"). Adapters without an IPv4 address follow,
// one line each. Where the endpoint has one socket per address (Windows), an address that an
// earlier adapter has too is searched there only, and its block says so.
InterfaceReport BuildInterfaceReport(const std::vector<NetworkAdapter>& adapters,
                                     bool oneSocketPerAddress = !net::kSocketPerInterface);

// The addresses that get a pass, in the report's order.
std::vector<Ipv4Address> SearchedAddresses(const InterfaceReport& report);
// The same with what a pass needs of each: its interface, whether it can broadcast.
std::vector<LocalAddress> SearchedPlaces(const InterfaceReport& report);
// Of those, the ones whose interface can broadcast: a point-to-point link cannot.
std::vector<LocalAddress> BroadcastPlaces(const InterfaceReport& report);

// The /24 base proposed for a sweep: the first searched address with its last part made "0"
// (192.168.0.66 gives 192.168.0.0). Empty when no address is searched.
QString SweepBase(const std::vector<Ipv4Address>& localIPs);

}  // namespace dorix
