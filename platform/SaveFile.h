// Writing a file the user asked for, all or nothing.
#pragma once

#include <QByteArray>
#include <QString>

namespace dorix {

// Writes bytes to path through a temporary file beside it, renamed into place only when all is
// written: a failure leaves no partial file and an older file as it was. Throws
// dorix::Exception saying what went wrong: "<what> could not be saved to <path>: <why>".
void SaveFileAtomically(const QString& path, const QByteArray& bytes,
                        const QString& what = QStringLiteral("The table"));

}  // namespace dorix
