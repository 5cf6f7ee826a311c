#include "interfaces/Passes.h"

#include <algorithm>
#include <exception>

#include "platform/Errors.h"

namespace dorix {
QString OneLine(const std::exception& e) {
  return QString::fromUtf8(e.what()).replace(QStringLiteral("\r\n"), QStringLiteral(": "));
}

PassFailures RunPasses(const std::vector<LocalAddress>& addresses, UdpEndpoint& endpoint, Waits& waits,
                       const PassSchedule& schedule, const PassSend& send) {
  PassFailures failures;
  for (const LocalAddress& a : addresses) {
    if (a.ip.IsUnspecified()) continue;  // an adapter without an address
    try {
      endpoint.SetBindingIP(a.ip.Text());
      endpoint.SetBindingInterface(a.ifIndex);
      endpoint.Open();
      QStringList unasked;
      // Answers are collected by the receiving thread meanwhile.
      int at = 0;
      for (const int sendAt : schedule.sendsAt) {
        if (sendAt > at) waits.Sleep(sendAt - at);
        at = std::max(at, sendAt);
        send(a, unasked);
      }
      if (schedule.waitMs > at) waits.Sleep(schedule.waitMs - at);
      endpoint.Close();
      ++failures.completed;
      if (!unasked.isEmpty()) failures.hosts << a.IpText() + QStringLiteral(": ") + unasked.join(QStringLiteral(", "));
    } catch (const PortInUseError&) {
      failures.portTaken = true;
    } catch (const std::exception& e) {
      failures.addresses << a.IpText() + QStringLiteral(": ") + OneLine(e);
    }
    endpoint.Close();
  }
  return failures;
}

void ReportUnusedAddresses(Dialogs& dialogs, const QString& heading, const QString& closing, const QStringList& lost,
                           const PassFailures& failures) {
  if (failures.portTaken) dialogs.ShowError(QString::fromUtf8(PortInUseError().what()));
  const QStringList unused = lost + failures.addresses;
  QStringList parts;
  if (!unused.isEmpty()) parts << heading + QStringLiteral("\n\n") + unused.join(u'\n');
  if (!failures.hosts.isEmpty()) {
    parts << QStringLiteral("These hosts could not be asked; the others were, and their answers are listed:\n\n") +
                 failures.hosts.join(u'\n');
  }
  if (parts.isEmpty()) return;
  dialogs.ShowError(parts.join(QStringLiteral("\n\n")) + (unused.isEmpty() ? QString() : QStringLiteral("\n\n") + closing));
}

}  // namespace dorix
