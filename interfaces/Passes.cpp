#include "interfaces/Passes.h"

#include <exception>

#include "platform/Errors.h"

namespace dorix {

PassFailures RunPasses(const std::vector<QString>& localIPs, UdpEndpoint& endpoint, Waits& waits, int waitMs,
                       const std::function<void()>& send) {
  PassFailures failures;
  for (const QString& ip : localIPs) {
    if (ip == QLatin1String("0.0.0.0")) continue;  // an adapter without an address
    try {
      endpoint.SetBindingIP(ip.toStdString());
      endpoint.Open();
      send();
      // Answers are collected by the receiving thread meanwhile.
      waits.Sleep(waitMs);
      endpoint.Close();
      ++failures.completed;
    } catch (const PortInUseError&) {
      failures.portTaken = true;
    } catch (const std::exception& e) {
      // The system's text comes as "Socket Error # n\r\ntext": one line here.
      failures.addresses << ip + QStringLiteral(": ") +
                                QString::fromUtf8(e.what()).replace(QStringLiteral("\r\n"), QStringLiteral(": "));
    }
    endpoint.Close();
  }
  return failures;
}

void ReportUnusedAddresses(Dialogs& dialogs, const QString& heading, const QString& closing, const QStringList& lost,
                           const PassFailures& failures) {
  if (failures.portTaken) dialogs.ShowError(QString::fromUtf8(PortInUseError().what()));
  const QStringList unused = lost + failures.addresses;
  if (unused.isEmpty()) return;
  dialogs.ShowError(heading + QStringLiteral("\n\n") + unused.join(u'\n') + QStringLiteral("\n\n") + closing);
}

}  // namespace dorix
