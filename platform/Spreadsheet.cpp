#include "platform/Spreadsheet.h"

namespace dorix {

QString SpreadsheetField(const QString& text) {
  QString field = text;
  if (!field.isEmpty()) {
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

QByteArray CsvFile(const std::vector<QStringList>& lines) {
  return QByteArray("\xEF\xBB\xBF") + RowsText(lines, u',', QStringLiteral("\r\n")).toUtf8();
}

}  // namespace dorix
