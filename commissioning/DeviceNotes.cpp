#include "commissioning/DeviceNotes.h"

#include <QMap>

#include "commissioning/NetworkRules.h"
#include "protocol/Datagram.h"
#include "protocol/TextForms.h"
#include "table/DeviceTable.h"

namespace dorix {

std::map<QString, LocalAddress> NoteDevices(StringGrid& grid, std::span<const std::uint8_t> records,
                                            std::span<const AnswerOrigin> origins, const InterfaceReport& report) {
  std::map<QString, LocalAddress> heard;
  QMap<QString, int> rowOfMac;
  QMap<QString, QList<int>> rowsOfAddress;
  for (const int row : grid.DeviceRows()) {
    rowOfMac.insert(grid.CellText(col::kMac, row), row);
    rowsOfAddress[grid.CellText(col::kAddress, row)] << row;
  }
  const std::size_t count = std::min(records.size() / wire::record::kSize, origins.size());
  for (std::size_t i = 0; i < count; ++i) {
    const DeviceRecord record = ReadDeviceRecord(records.subspan(i * wire::record::kSize).first<wire::record::kSize>());
    const QString mac = QString::fromLatin1(MacText(record.mac));
    const auto row = rowOfMac.find(mac);
    if (row == rowOfMac.end()) continue;
    const int r = *row;

    const Ipv4Address address(record.address);
    const auto on = HeardOn(origins[i].heardOn, address, report);
    const QString answered = on ? QStringLiteral("Answered on ") + on->InterfaceText() : QString();
    if (on) heard.emplace(mac, *on);

    QStringList addressProblems = SettingsProblems(address, Ipv4Address(record.mask), Ipv4Address(record.gateway));
    if (on) {
      if (const auto outside = OutsideProblem(address, on->Network(), on->adapter)) addressProblems.prepend(*outside);
    }
    for (const int other : rowsOfAddress.value(grid.CellText(col::kAddress, r))) {
      if (other != r) addressProblems << QStringLiteral("Row %1 has the same address.").arg(other);
    }
    QString macProblem;
    if (origins[i].alsoAnsweredFrom) {
      macProblem = QStringLiteral("This MAC address also answered from %1: an address change names the MAC, so it "
                                  "would reach both devices.")
                       .arg(AddressText(Ipv4Address(*origins[i].alsoAnsweredFrom)));
    }

    const auto join = [&](QStringList lines) {
      if (!answered.isEmpty()) lines << answered;
      return lines.join(u'\n');
    };
    for (int c = 0; c < grid.ColCount(); ++c) grid.SetNote(c, r, answered);
    grid.SetNote(col::kAddress, r, join(addressProblems), !addressProblems.isEmpty());
    if (!macProblem.isEmpty()) grid.SetNote(col::kMac, r, join({macProblem}), true);
  }
  return heard;
}

}  // namespace dorix
