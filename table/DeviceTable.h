// The device table's columns, and the collected device records turned into its rows.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <span>

#include "table/StringGrid.h"
#include "protocol/Datagram.h"

namespace dorix {

namespace col {
inline constexpr int kNumber = 0;
inline constexpr int kTerminalId = 1;
inline constexpr int kModelName = 2;
inline constexpr int kAddress = 3;
inline constexpr int kMask = 4;
inline constexpr int kGateway = 5;
inline constexpr int kMac = 6;
inline constexpr int kSoftwareIp = 7;
inline constexpr int kSoftwarePort = 8;
inline constexpr int kWebPort = 9;
inline constexpr int kCount = 10;
}  // namespace col

// Row 0; column 0 has no heading.
inline constexpr std::array<const char*, col::kCount> kHeadings = {
    "",           "Terminal ID", "Model Name",    "IP Address", "Subnet mask",
    "Gateway",    "MAC Address", "Software IP",  "Software Port", "WEB Port"};

void WriteHeadings(StringGrid& grid);

// The current row is a device's: a table of two rows lists none, and the empty last row has no
// MAC.
inline bool IsDeviceRow(const StringGrid& grid) {
  return grid.DeviceRowCount() > 0 && !grid.CellText(col::kMac, grid.Row()).isEmpty();
}

// The texts of one device row, column 0 (the row number) left empty.
std::array<QString, col::kCount> DeviceRowTexts(const DeviceRecord& record);

// Appends one row per MAC address not yet listed, in the order of the records, each holding the
// values of that device's first record; the table keeps its empty last row. Only whole records
// are read.
void AppendDeviceRows(StringGrid& grid, std::span<const std::uint8_t> records);

}  // namespace dorix
