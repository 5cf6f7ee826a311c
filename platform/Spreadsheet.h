// Text for a spreadsheet: what Copy puts on the clipboard and every CSV file the program writes.
// The texts come from whoever answered the search or wrote a file, so a spreadsheet must never
// take one for a formula or a control code.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

namespace dorix {

// A text as it may go into a spreadsheet: a text that begins with =, +, -, @, TAB or CR
// gets a leading ' (spreadsheets read such a text as a formula); control characters other than
// TAB become U+FFFD. What the table shows is not changed.
QString SpreadsheetField(const QString& text);

// Lines of cells as text, each field made safe as above and joined by `separator`. A field
// holding the separator, a quote, CR or LF is put in quotes with its quotes doubled (RFC 4180);
// every line ends with `lineEnd`.
QString RowsText(const std::vector<QStringList>& lines, QChar separator, const QString& lineEnd);

// Lines of cells (a heading first) as a CSV file: UTF-8 with a byte-order mark (so that a
// spreadsheet on Windows reads "café" as such), commas, CRLF line ends.
QByteArray CsvFile(const std::vector<QStringList>& lines);

}  // namespace dorix
