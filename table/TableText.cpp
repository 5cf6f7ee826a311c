/*
 * Turns grid rows or ready-made lines into separated text. Both CSV forms and the row export end
 * in RowsText, which passes each cell through SpreadsheetField before quoting it, so headings and
 * device texts are treated alike.
 */
#include "table/TableText.h"

#include <QStringList>

namespace dorix {

QString SpreadsheetField(const QString& text) {
  QString field = text;
  if (!field.isEmpty()) {
    // Tested before control characters are replaced, so a leading CR is still recognised. "-5"
    // becomes "'-5".
    const QChar first = field.front();
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r') {
      field.prepend(u'\'');
    }
  }
  for (QChar& c : field) {
    if (c.category() == QChar::Other_Control && c != u'\t') c = QChar(QChar::ReplacementCharacter);
  }
  return field;
}

QString RowsText(const std::vector<QStringList>& lines, QChar separator, const QString& lineEnd) {
  const auto field = [&](const QString& cell) {
    // Made safe first, so the apostrophe lands inside any quotes: with a comma as separator, =A,1
    // becomes "'=A,1".
    const QString text = SpreadsheetField(cell);
    if (!text.contains(separator) && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n')) {
      return text;
    }
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
  };
  QString text;
  for (const QStringList& cells : lines) {
    QStringList fields;
    for (const QString& cell : cells) fields << field(cell);
    text += fields.join(separator) + lineEnd;
  }
  return text;
}

QString DeviceRowsText(const StringGrid& grid, const std::vector<int>& rows, QChar separator, const QString& lineEnd) {
  // Column 0, the row number, is left out; row 0 supplies the heading line.
  const auto cells = [&](int row) {
    QStringList line;
    for (int c = 1; c < grid.ColCount(); ++c) line << grid.CellText(c, row);
    return line;
  };
  std::vector<QStringList> lines{cells(0)};
  for (const int row : rows) lines.push_back(cells(row));
  return RowsText(lines, separator, lineEnd);
}

QByteArray CsvFile(const std::vector<QStringList>& lines) {
  return QByteArray("\xEF\xBB\xBF") + RowsText(lines, u',', QStringLiteral("\r\n")).toUtf8();
}

QByteArray CsvFile(const StringGrid& grid) {
  return QByteArray("\xEF\xBB\xBF") + DeviceRowsText(grid, AllDeviceRows(grid), u',', QStringLiteral("\r\n")).toUtf8();
}

std::vector<int> AllDeviceRows(const StringGrid& grid) {
  std::vector<int> rows;
  // A grid of two rows gives an empty range, so its export holds only the headings.
  for (const int row : grid.DeviceRows()) rows.push_back(row);
  return rows;
}

}  // namespace dorix
