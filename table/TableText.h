// The device table as text for a spreadsheet: what Copy puts on the clipboard and Export saves.
// The texts come from whoever answered the search, so a spreadsheet must never take one for a
// formula or a control code.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

#include "table/StringGrid.h"

namespace dorix {

// A cell's text as it may go into a spreadsheet: a text that begins with =, +, -, @, TAB or CR
// gets a leading ' (spreadsheets read such a text as a formula); control characters other than
// TAB become U+FFFD. What the table shows is not changed.
QString SpreadsheetField(const QString& text);

// Device rows as text: the headings of columns 1 to 9 first, then one line per row, its fields
// made safe as above and joined by `separator`. A field holding the separator, a quote, CR or
// LF is put in quotes with its quotes doubled (RFC 4180); every line ends with `lineEnd`.
QString DeviceRowsText(const StringGrid& grid, const std::vector<int>& rows, QChar separator, const QString& lineEnd);

// Lines of cells as text, each field made safe and quoted as above.
QString RowsText(const std::vector<QStringList>& lines, QChar separator, const QString& lineEnd);

// The whole table as a CSV file: UTF-8 with a byte-order mark (so that a spreadsheet on Windows
// reads "café" as such), commas, CRLF line ends. The same from lines of cells (a heading first).
QByteArray CsvFile(const StringGrid& grid);
QByteArray CsvFile(const std::vector<QStringList>& lines);

// Every device row of the table, in order.
std::vector<int> AllDeviceRows(const StringGrid& grid);

}  // namespace dorix
