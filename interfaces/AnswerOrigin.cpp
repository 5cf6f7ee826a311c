/*
 * Collects where a device's answers arrived and turns such a place into one of the computer's
 * addresses. The adding methods share one pattern: search the filled part of a fixed array, drop a
 * duplicate, append while there is room. The count beside the array bounds what the list methods
 * copy out.
 */
#include "interfaces/AnswerOrigin.h"

namespace dorix {

void AnswerOrigin::Heard(const net::Local& local) {
  if (heardOn == local) return;
  for (std::size_t i = 0; i < alsoHeardCount; ++i) {
    if (alsoHeardOn[i] == local) return;
  }
  // Once the array is full a new place is dropped and the count stays at its maximum, which
  // AnsweredAsTwo takes as an unknown number of places.
  if (alsoHeardCount < alsoHeardOn.size()) alsoHeardOn[alsoHeardCount++] = local;
}

void AnswerOrigin::AnsweredFrom(Ipv4Address address) {
  for (std::size_t i = 0; i < otherAddressCount; ++i) {
    if (otherAddresses[i] == address) return;
  }
  if (otherAddressCount < otherAddresses.size()) otherAddresses[otherAddressCount++] = address;
}

void AnswerOrigin::SentFrom(Ipv4Address address) {
  for (std::size_t i = 0; i < sentFromCount; ++i) {
    if (sentFrom[i] == address) return;
  }
  if (sentFromCount < sentFrom.size()) sentFrom[sentFromCount++] = address;
}

std::vector<net::Local> AnswerOrigin::Places() const {
  std::vector<net::Local> places{heardOn};
  places.insert(places.end(), alsoHeardOn.begin(), alsoHeardOn.begin() + alsoHeardCount);
  return places;
}

std::vector<Ipv4Address> AnswerOrigin::OtherAddresses() const {
  return {otherAddresses.begin(), otherAddresses.begin() + otherAddressCount};
}

std::vector<Ipv4Address> AnswerOrigin::SentFromAddresses() const {
  return {sentFrom.begin(), sentFrom.begin() + sentFromCount};
}

std::optional<LocalAddress> HeardOn(const net::Local& local, Ipv4Address deviceAddress, const InterfaceReport& report) {
  const LocalAddress* exact = nullptr;
  const LocalAddress* holder = nullptr;
  const LocalAddress* first = nullptr;
  for (const LocalAddress& a : report.addresses) {
    const bool sameInterface = local.ifIndex != 0 && a.ifIndex == local.ifIndex;
    const bool sameAddress = a.ip == local.ip;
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
