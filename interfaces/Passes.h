#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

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
  // The kept port was taken by another program: every pass fails alike, and it is said once.
  bool portTaken = false;

  bool Empty() const { return addresses.isEmpty() && !portTaken; }
};

// One pass per usable local address, in list order. Each pass stores its address in the
// endpoint's binding before opening it, so every request leaves from the address of its own
// pass; it then sends, waits for the answers and closes. A pass that fails (an address gone
// since the inventory, a failed send) is closed and skipped: the other passes still run and
// what they collect is kept.
PassFailures RunPasses(const std::vector<QString>& localIPs, UdpEndpoint& endpoint, Waits& waits, int waitMs,
                       const std::function<void()>& send);

// After a search or an address change: one error box naming each local address that was not
// used and why, `lost` (from the inventory) first; and the bind error once when the port was
// taken. Nothing when all went well.
void ReportUnusedAddresses(Dialogs& dialogs, const QString& heading, const QString& closing, const QStringList& lost,
                           const PassFailures& failures);

}  // namespace dorix
