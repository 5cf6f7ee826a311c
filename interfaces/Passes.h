#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <vector>

#include "interfaces/LocalAddresses.h"
#include "platform/Dialogs.h"
#include "platform/ErrorText.h"
#include "platform/UdpEndpoint.h"
#include "platform/Waits.h"

namespace dorix {

// How the passes of one search or address change went.
struct PassFailures {
  // Passes that sent and waited to the end.
  int completed = 0;
  // "<address>: <why>", one per pass that failed.
  QStringList addresses;
  // "<address>: <host> (<why>), <host> (<why>)", one per pass that could not ask some hosts
  // of a sweep but asked the others and waited for them.
  QStringList hosts;
  // No port at all could be bound: every pass fails alike, and it is said once.
  bool portTaken = false;

  bool Empty() const { return addresses.isEmpty() && hosts.isEmpty() && !portTaken; }
};

// When a pass sends within its wait: at each time of `sendsAt` (milliseconds from the pass's
// start, the first 0), and then it waits until `waitMs` from its start. Answers are collected
// all the while.
struct PassSchedule {
  std::vector<int> sendsAt{0};
  int waitMs = 0;
};

// The local addresses of one run of passes, all open together: each takes the sends of its own
// pass, and what went wrong is noted per address.
class PassPlaces {
 public:
  using PlaceSend = std::function<void(const LocalAddress& from, std::size_t place)>;

  PassPlaces(std::vector<LocalAddress> addresses, std::vector<QString> errors);
  // Calls `send` for each address still in use (of those `only` takes, when given), in list
  // order, with its place in the endpoint. An error it throws ends that address's sends (its
  // answers so far are kept) and is noted as its failure; the other addresses go on.
  void Each(const PlaceSend& send, const std::function<bool(const LocalAddress&)>& only = {});
  // A host a sweep could not ask from this place ("10.77.1.7 (why)"): noted, the place goes on.
  void NoteUnasked(std::size_t place, const QString& why) { unasked_[place] << why; }
  PassFailures Failures() const;

 private:
  std::vector<LocalAddress> addresses_;
  std::vector<QString> errors_;  // per address: why it is out, empty while in use
  std::vector<QStringList> unasked_;
};

// What is sent at each time of a schedule, from every address still in use.
using PassSend = std::function<void(PassPlaces& places)>;

// One pass per local address, all at once: every address is opened on the endpoint with its
// interface (two interfaces may have the same address), so every request leaves from the
// address and interface of its own pass; at each time of the schedule `send` sends from each,
// and then one wait collects the answers to all of them before the close. An address that
// cannot be used (gone since the inventory, a failed send) is skipped: the others still run
// and what they collect is kept.
PassFailures RunPasses(const std::vector<LocalAddress>& addresses, UdpEndpoint& endpoint, Waits& waits,
                       const PassSchedule& schedule, const PassSend& send);

// What could not be used after a search or an address change, as its boxes say it: the bind
// error once when no port could be had; then one text naming each local address that was not
// used and why, `lost` (from the inventory) first, then the hosts a sweep could not ask. Empty
// when all went well.
QStringList UnusedAddressesTexts(const QString& heading, const QString& closing, const QStringList& lost,
                                 const PassFailures& failures);

// After a search or an address change: one error box naming each local address that was not
// used and why, `lost` (from the inventory) first, then the hosts a sweep could not ask; and
// the bind error once when no port could be had. Nothing when all went well.
void ReportUnusedAddresses(Dialogs& dialogs, const QString& heading, const QString& closing, const QStringList& lost,
                           const PassFailures& failures);

}  // namespace dorix
