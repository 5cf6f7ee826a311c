// The device table's columns, and the listed devices shown as its rows.
#pragma once

#include <QString>
#include <array>

#include "devices/Device.h"
#include "devices/DeviceFields.h"
#include "table/StringGrid.h"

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
    "",        "Terminal ID", "Model Name",  "IP Address",    "Subnet mask",
    "Gateway", "MAC Address", "Software IP", "Software Port", "WEB Port"};

void WriteHeadings(StringGrid& grid);

// The texts of one device row, column 0 (the row number) left empty.
std::array<QString, col::kCount> DeviceRowTexts(const DeviceRecord& record);

// Shows the devices in place of the rows listed: device i in row i + 1, numbered, with its notes
// (every cell says where it answered; the IP Address cell is marked with its address problems,
// the MAC Address cell with its MAC problem). The table keeps its empty last row.
void ShowDevices(StringGrid& grid, const DeviceList& devices);
// The same in the rows as they are, for a watch: the table grows or shrinks at its end only and
// a cell is written only where its text or note changed, so that a view keeps its selection,
// its current cell and its scroll position by row.
void UpdateDevices(StringGrid& grid, const DeviceList& devices);

// The row a device is shown in, and the device a row shows (null for the headings, the empty
// last row and anything beyond).
inline int RowOfDevice(std::size_t index) { return static_cast<int>(index) + 1; }
inline const Device* DeviceOfRow(const DeviceList& devices, int row) {
  return row >= 1 && static_cast<std::size_t>(row) <= devices.size() ? &devices[static_cast<std::size_t>(row) - 1]
                                                                     : nullptr;
}

}  // namespace dorix
