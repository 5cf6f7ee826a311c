// State of the main window that outlives one handler.
#pragma once

#include <QString>
#include <vector>

namespace dorix {

struct FormState {
  // The computer's IPv4 addresses from the adapter inventory, in its order; "0.0.0.0" stands
  // for an adapter without an address and is skipped by every user. Filled once at start-up.
  std::vector<QString> LocalIPs;
  int LocalIPCount() const { return static_cast<int>(LocalIPs.size()); }

  // MAC text of the selected device row; empty when none is selected.
  QString SelectedMac;
  // A subnet sweep goes on while this is set; STOP clears it.
  bool Scanning = false;
};

inline bool IsUsableAddress(const QString& ip) { return ip != QLatin1String("0.0.0.0"); }

}  // namespace dorix
