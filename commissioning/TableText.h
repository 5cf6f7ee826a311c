// The device table as text for a spreadsheet: what Copy puts on the clipboard and Export saves.
#pragma once

#include <QChar>
#include <QString>
#include <vector>

#include "table/StringGrid.h"

namespace dorix {

// Device rows as text: the headings of columns 1 to 9 first, then one line per row, its fields
// joined by `separator`. A field holding the separator, a quote, CR or LF is put in quotes with
// its quotes doubled (RFC 4180); every line ends with `lineEnd`.
QString DeviceRowsText(const StringGrid& grid, const std::vector<int>& rows, QChar separator, const QString& lineEnd);

// Every device row of the table, in order.
std::vector<int> AllDeviceRows(const StringGrid& grid);

}  // namespace dorix
