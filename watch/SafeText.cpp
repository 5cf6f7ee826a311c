#include "watch/SafeText.h"

namespace dorix {
namespace {

// The marks that reorder text on screen: embeddings, overrides and isolates.
bool ReordersText(unsigned c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

QString WellFormedText(const QString& text) {
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar c = out[i];
    if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate()) {
      out[i] = QChar(QChar::ReplacementCharacter);
    }
  }
  return out;
}

QByteArray TerminalSafeJson(const QByteArray& json) {
  QByteArray out;
  out.reserve(json.size());
  const auto escape = [&](unsigned code) { out += QStringLiteral("\\u%1").arg(code, 4, 16, QChar(u'0')).toLatin1(); };
  const auto at = [&](qsizetype k) { return k < json.size() ? static_cast<unsigned char>(json[k]) : 0u; };
  // The \uXXXX escape at k, or -1.
  const auto escaped = [&](qsizetype k) {
    if (at(k) != '\\' || at(k + 1) != 'u' || k + 6 > json.size()) return -1;
    int code = 0;
    for (qsizetype d = k + 2; d < k + 6; ++d) {
      const int digit = HexDigit(json[d]);
      if (digit < 0) return -1;
      code = code * 16 + digit;
    }
    return code;
  };
  // Outside strings a JSON document is ASCII, so these sequences are only ever inside one.
  for (qsizetype i = 0; i < json.size(); ++i) {
    const unsigned b = at(i);
    if (b == '\\') {
      const int code = escaped(i);
      if (code >= 0xD800 && code <= 0xDBFF && escaped(i + 6) >= 0xDC00 && escaped(i + 6) <= 0xDFFF) {
        out += json.mid(i, 12);
        i += 11;
      } else if (code >= 0xD800 && code <= 0xDFFF) {
        escape(0xFFFD);
        i += 5;
      } else {
        // Any other escape is kept whole, so that the backslash of "\\" is never read as a start.
        out += json.mid(i, code >= 0 ? 6 : 2);
        i += code >= 0 ? 5 : 1;
      }
    } else if (b == 0x7F) {
      escape(0x7F);
    } else if (b == 0xC2 && at(i + 1) >= 0x80 && at(i + 1) <= 0x9F) {
      escape(at(i + 1));
      i += 1;
    } else if (b == 0xE2 && (at(i + 1) == 0x80 || at(i + 1) == 0x81) && at(i + 2) >= 0x80 && at(i + 2) <= 0xBF) {
      const unsigned code = 0x2000u + ((at(i + 1) & 0x3Fu) << 6) + (at(i + 2) & 0x3Fu);
      if (code == 0x2028 || code == 0x2029 || ReordersText(code)) {
        escape(code);
        i += 2;
      } else {
        out += json[i];
      }
    } else {
      out += json[i];
    }
  }
  return out;
}

}  // namespace dorix
