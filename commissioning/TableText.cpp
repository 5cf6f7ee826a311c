/*
 * Turns table rows into separated text, cleaning each cell before deciding on quotes, so that the
 * quoting judges the text really written.
 */
#include "commissioning/TableText.h"

#include <QStringList>

namespace dorix {

QString SpreadsheetField(const QString& text) {
  QString field = text;
  if (!field.isEmpty()) {
    const QChar first = field.front();
    // A spreadsheet may take a cell that starts this way for a formula; the apostrophe makes it
    // text, so "=A1" becomes "'=A1" and "-5" becomes "'-5".
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r') {
      field.prepend(u'\'');
    }
  }
  for (QChar& c : field) {
    if (c.category() == QChar::Other_Control && c != u'\t') c = QChar(QChar::ReplacementCharacter);
  }
  return field;
}

QString DeviceRowsText(const StringGrid& grid, const std::vector<int>& rows, QChar separator, const QString& lineEnd) {
  const auto field = [&](const QString& cell) {
    const QString text = SpreadsheetField(cell);
    if (!text.contains(separator) && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n')) {
      return text;
    }
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
  };
  const auto line = [&](int row) {
    QStringList fields;
    // Column 0 is left out, in the heading line as in the rows, so both have the same fields.
    for (int c = 1; c < grid.ColCount(); ++c) fields << field(grid.CellText(c, row));
    return fields.join(separator) + lineEnd;
  };
  QString text = line(0);
  for (const int row : rows) text += line(row);
  return text;
}

QByteArray CsvFile(const StringGrid& grid) {
  // The byte order mark lets a spreadsheet recognise the text as UTF-8.
  return QByteArray("\xEF\xBB\xBF") + DeviceRowsText(grid, AllDeviceRows(grid), u',', QStringLiteral("\r\n")).toUtf8();
}

std::vector<int> AllDeviceRows(const StringGrid& grid) {
  std::vector<int> rows;
  for (const int row : grid.DeviceRows()) rows.push_back(row);
  return rows;
}

}  // namespace dorix
