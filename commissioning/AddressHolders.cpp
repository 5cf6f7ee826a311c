#include "commissioning/AddressHolders.h"

#include "table/DeviceTable.h"

namespace dorix {

QString AddressHolder(const FormState& state, const StringGrid& grid, const QString& mac, Ipv4Address address) {
  const QString text = QString::fromStdString(address.Text());
  for (const LocalAddress& own : state.report.addresses) {
    if (own.ip == address) return QStringLiteral("%1 is already this computer's address (%2).").arg(text, own.adapter);
  }
  for (const int row : grid.DeviceRows()) {
    if (grid.CellText(col::kAddress, row) == text && grid.CellText(col::kMac, row) != mac) {
      return QStringLiteral("%1 is already the address of the device in row %2 (MAC %3).")
          .arg(text)
          .arg(row)
          .arg(grid.CellText(col::kMac, row));
    }
  }
  return {};
}

}  // namespace dorix
