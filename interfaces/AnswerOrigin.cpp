#include "interfaces/AnswerOrigin.h"

namespace dorix {

std::optional<LocalAddress> HeardOn(const net::Local& local, Ipv4Address deviceAddress, const InterfaceReport& report) {
  const LocalAddress* exact = nullptr;
  const LocalAddress* holder = nullptr;
  const LocalAddress* first = nullptr;
  for (const LocalAddress& a : report.addresses) {
    const bool sameInterface = local.ifIndex != 0 && a.ifIndex == local.ifIndex;
    const bool sameAddress = a.ip == Ipv4Address(local.ip);
    if (!sameInterface && !sameAddress) continue;
    if (!first) first = &a;
    if (sameAddress && !exact) exact = &a;
    if (sameInterface && !holder && a.Network().Contains(deviceAddress)) holder = &a;
  }
  const LocalAddress* best = holder ? holder : exact ? exact : first;
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace dorix
