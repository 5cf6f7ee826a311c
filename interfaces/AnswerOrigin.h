// Where a device's answer reached this computer, and what that says about the device.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "interfaces/LocalAddresses.h"
#include "platform/Socket.h"
#include "protocol/Ipv4.h"

namespace dorix {

// How an answer arrived, beyond where: who sent it, and whether it was sent to this computer's
// own address (unicast) rather than by broadcast. Unknown where the system does not say
// (Windows): then it counts as no proof of anything.
struct AnswerSender {
  Ipv4Address ip;
  bool unicast = false;
};

// What is known of a stored record beyond its bytes: every place that heard the device in this
// run (the first few), and every other address its MAC answered from. Fixed in size: the
// receiving thread never allocates.
struct AnswerOrigin {
  static constexpr std::size_t kPlaces = 4;

  // The computer's address and interface that heard the device's first answer.
  net::Local heardOn;
  // Further interfaces that heard it, in order.
  std::array<net::Local, kPlaces - 1> alsoHeardOn{};
  std::uint8_t alsoHeardCount = 0;
  // Other device addresses that answered later in the same run with this record's MAC address
  // (the first few): an address change names the MAC, so it would reach all of them.
  std::array<Ipv4Address, kPlaces> otherAddresses{};
  std::uint8_t otherAddressCount = 0;
  // The addresses answers for this MAC were sent from when they are not the record's own (a
  // host answering with a record that names another address, or none): each is a host's.
  std::array<Ipv4Address, kPlaces> sentFrom{};
  std::uint8_t sentFromCount = 0;
  // A unicast answer from the device's own address: the computer reaches it, whatever network
  // it is in (a router between them, say).
  bool reachedByUnicast = false;
  // Answers sent to this computer's own address with the stored record's very values, this one
  // included. A device answers each request it hears once, to the address that asked: more than
  // one answer per request from each place that heard it means that more than one device
  // answers as this MAC (or one that repeats itself).
  std::uint16_t unicastAnswers = 0;
  // Another answer in the same run with this MAC carried other values (settings, model): two
  // devices with one MAC, another host answering for it, or a device changing meanwhile.
  bool answeredDifferently = false;

  void Heard(const net::Local& local);
  void AnsweredFrom(Ipv4Address address);
  // More unicast answers with these values than `requestsPerPlace` requests from each place that
  // heard it can draw from one device. False when the requests are not known (0).
  bool AnsweredAsTwo(int requestsPerPlace) const {
    // Heard on more places than are kept: how many asked is not known.
    if (requestsPerPlace <= 0 || alsoHeardCount >= alsoHeardOn.size()) return false;
    return unicastAnswers > requestsPerPlace * static_cast<int>(1 + alsoHeardCount);
  }
  void SentFrom(Ipv4Address address);
  // Every place that heard it, the first one first.
  std::vector<net::Local> Places() const;
  std::vector<Ipv4Address> OtherAddresses() const;
  std::vector<Ipv4Address> SentFromAddresses() const;
  std::optional<Ipv4Address> AlsoAnsweredFrom() const {
    return otherAddressCount > 0 ? std::optional(otherAddresses[0]) : std::nullopt;
  }
};

// The computer's address that heard an answer: on Linux the interface it came in on, and of
// that interface's addresses the one whose network holds the device, else the one it came in
// on; on Windows the bound address itself. Nothing when the report has no such address.
std::optional<LocalAddress> HeardOn(const net::Local& local, Ipv4Address deviceAddress, const InterfaceReport& report);

}  // namespace dorix
