#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <vector>

#include "interfaces/LocalAddresses.h"
#include "platform/Dialogs.h"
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

// What a pass sends: it may note hosts it could not send to ("10.77.1.7 (why)") and go on; an
// error it throws ends its pass.
using PassSend = std::function<void(const LocalAddress& from, QStringList& unaskedHosts)>;

// One pass per local address, in list order. Each pass stores its address and interface in the
// endpoint's binding before opening it, so every request leaves from the address and interface
// of its own pass (two interfaces may have the same address); it then sends, waits for the
// answers and closes. A pass that fails (an address gone since the inventory, a failed send)
// is closed and skipped: the other passes still run and what they collect is kept.
PassFailures RunPasses(const std::vector<LocalAddress>& addresses, UdpEndpoint& endpoint, Waits& waits,
                       const PassSchedule& schedule, const PassSend& send);

// An error's text on one line: the system's comes as "Socket Error # n\r\ntext".
QString OneLine(const std::exception& e);

// After a search or an address change: one error box naming each local address that was not
// used and why, `lost` (from the inventory) first, then the hosts a sweep could not ask; and
// the bind error once when no port could be had. Nothing when all went well.
void ReportUnusedAddresses(Dialogs& dialogs, const QString& heading, const QString& closing, const QStringList& lost,
                           const PassFailures& failures);

}  // namespace dorix
