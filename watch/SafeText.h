// Texts made safe for what reads them: well-formed Unicode for any encoding, and JSON that a
// strict reader takes and a terminal only shows.
#pragma once

#include <QByteArray>
#include <QString>

namespace dorix {

// The text with each lone surrogate (half of a pair, which no encoding can write: Qt's UTF-8
// would make it "?") as U+FFFD. A site file can hold one, as a \u escape.
QString WellFormedText(const QString& text);

// JSON as QJsonDocument writes it, made strict and harmless on a terminal: a lone surrogate,
// which Qt writes as a \u escape that strict readers refuse, becomes \ufffd; DEL, the C1
// controls, the line and paragraph separators and the marks that reorder text are written as \u
// escapes, as JSON allows for any character (Qt escapes the C0 controls itself). Every other
// text reads the same.
QByteArray TerminalSafeJson(const QByteArray& json);

}  // namespace dorix
