#include "table/DeviceTable.h"

#include <QSet>

#include "platform/DeviceText.h"
#include "protocol/Ipv4.h"
#include "protocol/TextForms.h"

namespace dorix {

void WriteHeadings(StringGrid& grid) {
  for (int c = 1; c < col::kCount; ++c) grid.SetCellText(c, 0, QString::fromLatin1(kHeadings[c]));
}

std::array<QString, col::kCount> DeviceRowTexts(const DeviceRecord& r) {
  std::array<QString, col::kCount> t;
  t[col::kTerminalId] = QString::number(r.terminalId);
  t[col::kModelName] = DeviceText(r.modelName);
  t[col::kAddress] = QString::fromStdString(Ipv4Address(r.address).Text());
  t[col::kMask] = QString::fromStdString(Ipv4Address(r.mask).Text());
  t[col::kGateway] = QString::fromStdString(Ipv4Address(r.gateway).Text());
  t[col::kMac] = QString::fromLatin1(MacText(r.mac));
  t[col::kSoftwareIp] = DeviceText(r.softwareIp);
  t[col::kSoftwarePort] = QString::number(r.softwarePort);
  t[col::kWebPort] = QString::number(r.webPort);
  return t;
}

void AppendDeviceRows(StringGrid& grid, std::span<const std::uint8_t> records) {
  constexpr std::size_t kRecord = wire::record::kSize;
  const std::size_t count = records.size() / kRecord;
  if (count == 0) return;

  // The MAC texts already listed, gathered once so that each record costs one look-up
  // instead of a pass over every row.
  QSet<QString> listed;
  listed.reserve(grid.RowCount() + static_cast<qsizetype>(count));
  for (const int row : grid.DeviceRows()) listed.insert(grid.CellText(col::kMac, row));

  // Column 6 and the number first, then the rest in the table's usual order.
  static constexpr int kFillOrder[] = {col::kModelName, col::kAddress,      col::kMask,
                                       col::kGateway,   col::kSoftwareIp,   col::kSoftwarePort,
                                       col::kWebPort,   col::kTerminalId};
  for (std::size_t i = 0; i < count; ++i) {
    const auto bytes = records.subspan(i * kRecord).first<kRecord>();
    const DeviceRecord record = ReadDeviceRecord(bytes);
    const QString mac = QString::fromLatin1(MacText(record.mac));
    if (listed.contains(mac)) continue;
    listed.insert(mac);

    const auto texts = DeviceRowTexts(record);
    const int r = grid.EmptyRow();
    grid.SetCellText(col::kMac, r, mac);
    grid.SetCellText(col::kNumber, r, QString::number(r));
    for (const int c : kFillOrder) grid.SetCellText(c, r, texts[c]);
    grid.SetRowCount(grid.RowCount() + 1);
  }
}

}  // namespace dorix
