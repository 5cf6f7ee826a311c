// The report of the computer's network interfaces shown at start-up, and the local addresses
// every search and address change goes out from.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/AdapterQuery.h"

namespace dorix {

inline constexpr int kMaxAdapters = 16;
inline constexpr int kMaxAddressesPerAdapter = 16;

struct InterfaceReport {
  QStringList lines;              // appended to the memo, one by one
  std::vector<QString> localIPs;  // every reported address, "0.0.0.0" included
};

// Per adapter: its description, a line of asterisks, a block of seven lines per address, an
// empty line. At most 16 adapters and 16 addresses of each are taken.
InterfaceReport BuildInterfaceReport(const std::vector<AdapterInfo>& adapters);

// The /24 base proposed for a sweep: the first usable address with its last part made "0"
// (192.168.0.66 gives 192.168.0.0). Empty when no address is usable.
QString SweepBase(const std::vector<QString>& localIPs);

}  // namespace dorix
