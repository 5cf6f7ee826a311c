#include "commissioning/AddressHolders.h"

#include "table/DeviceTable.h"

namespace dorix {
namespace {

// "00:0e:0c:0a:ff:01" as the table writes a MAC: "00 0E 0C 0A FF 01".
QString TableMac(const std::string& mac) { return QString::fromStdString(mac).replace(u':', u' ').toUpper(); }

}  // namespace

std::vector<AddressHolder> AddressHolders(const FormState& state, const StringGrid& grid,
                                          const std::vector<Neighbour>& neighbours) {
  std::vector<AddressHolder> holders;
  for (const LocalAddress& own : state.report.addresses) {
    holders.push_back({own.ip, QStringLiteral("this computer's address (%1)").arg(own.adapter), {}});
  }
  for (const LocalAddress& own : state.report.addresses) {
    if (!own.gateway.IsUnspecified()) {
      holders.push_back({own.gateway, QStringLiteral("the gateway of %1").arg(own.adapter), {}});
    }
  }
  for (const int row : grid.DeviceRows()) {
    const auto address = Ipv4Address::Read(grid.CellText(col::kAddress, row).toStdString());
    if (!address) continue;
    const QString mac = grid.CellText(col::kMac, row);
    holders.push_back({*address, QStringLiteral("the address of the device in row %1 (MAC %2)").arg(row).arg(mac), mac});
  }
  for (const Neighbour& n : neighbours) {
    const auto address = Ipv4Address::Read(n.ip);
    if (!address) continue;
    const QString seen = n.mac.empty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromStdString(n.mac));
    holders.push_back({*address,
                       QStringLiteral("in use by a host the computer has seen at %1%2").arg(QString::fromStdString(n.ip), seen),
                       TableMac(n.mac)});
  }
  return holders;
}

QString HolderSentence(const std::vector<AddressHolder>& holders, const QString& mac, Ipv4Address address) {
  for (const AddressHolder& h : holders) {
    if (h.address != address || (!h.mac.isEmpty() && h.mac == mac)) continue;
    return QStringLiteral("%1 is already %2.").arg(QString::fromStdString(address.Text()), h.who);
  }
  return {};
}

}  // namespace dorix
