/*
 * Gathers into one flat list the addresses known to be in use, from the computer's adapters, the
 * device list and the neighbour table, and words the first clash for a given address. Entries are
 * appended source by source and not merged, so one address can appear several times with different
 * MACs. The order matters: HolderSentence stops at the first match, so this computer or a gateway
 * is named before a device or a neighbour.
 */
#include "commissioning/AddressHolders.h"

#include <algorithm>

#include "devices/NetworkRules.h"

namespace dorix {

std::vector<AddressHolder> AddressHolders(const InterfaceReport& report, const DeviceList& devices,
                                          const std::vector<Neighbour>& neighbours) {
  std::vector<AddressHolder> holders;
  for (const LocalAddress& own : report.addresses) {
    holders.push_back({own.ip, QStringLiteral("this computer's address (%1)").arg(own.adapter), std::nullopt,
                       AddressHolder::Kind::Computer});
  }
  for (const LocalAddress& own : report.addresses) {
    if (!own.gateway.IsUnspecified()) {
      holders.push_back({own.gateway, QStringLiteral("the gateway of %1").arg(own.adapter), std::nullopt,
                         AddressHolder::Kind::Gateway});
    }
  }
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const Device& d = devices[i];
    holders.push_back({d.Address(),
                       QStringLiteral("the address of the device in row %1 (MAC %2)")
                           .arg(i + 1)
                           .arg(QString::fromLatin1(d.Mac().Text())),
                       d.Mac(), AddressHolder::Kind::Device});
  }
  // Other answers for a listed device came from these: hosts are there, whatever the records say
  // (another device with the MAC, a host answering with a record that names no address).
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const Device& d = devices[i];
    std::vector<Ipv4Address> named{d.Address()};
    for (const std::vector<Ipv4Address>* from : {&d.otherAddresses, &d.sentFrom}) {
      for (const Ipv4Address a : *from) {
        if (std::find(named.begin(), named.end(), a) != named.end()) continue;
        named.push_back(a);
        // Given no MAC, so HolderSentence reports this address even to the device of that row.
        holders.push_back({a,
                           QStringLiteral("the address an answer as the device in row %1 (MAC %2) came from")
                               .arg(i + 1)
                               .arg(QString::fromLatin1(d.Mac().Text())),
                           std::nullopt, AddressHolder::Kind::Host});
      }
    }
  }
  for (const Neighbour& n : neighbours) {
    const QString seen = n.mac ? QStringLiteral(" (%1)").arg(QString::fromLatin1(n.mac->ColonText())) : QString();
    holders.push_back({n.ip,
                       QStringLiteral("in use by a host the computer has seen at %1%2").arg(AddressText(n.ip), seen),
                       n.mac, AddressHolder::Kind::Host});
  }
  return holders;
}

QString HolderSentence(const std::vector<AddressHolder>& holders, MacAddress mac, Ipv4Address address) {
  for (const AddressHolder& h : holders) {
    // An entry without a MAC never equals `mac`, so it always counts as somebody else.
    if (h.address != address || h.mac == mac) continue;
    return QStringLiteral("%1 is already %2.").arg(AddressText(address), h.who);
  }
  return {};
}

}  // namespace dorix
