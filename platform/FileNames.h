// File names as the system writes them. On Linux a name is bytes, UTF-8 by custom only: a name
// in the system's 8-bit encoding (Latin-1 bytes under the C locale, as an older tool wrote it)
// is no UTF-8, and Qt would read it with U+FFFD in place of those bytes and so name another
// file. Such a name is carried in a QString with each byte that is no part of UTF-8 as one of
// U+DC80..U+DCFF (half of a surrogate pair, which no text read from UTF-8 holds), so that it opens
// the file it named; shown, those are U+FFFD. On Windows names are UTF-16 and kept as they are.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

namespace dorix {

// The name as the system gave it (an argument, a folder's entry).
QString FileNameFromSystem(QByteArrayView bytes);
// The bytes the system knows the name by: FileNameFromSystem's inverse, QFile::encodeName for
// any other name.
QByteArray SystemFileName(const QString& name);
// The program's arguments, argv[0] first, each as FileNameFromSystem reads it (on Windows, Qt's
// reading of the wide command line). Call after QCoreApplication is made.
QStringList ProgramArguments(int argc, char** argv);
// The name made absolute against the current folder (whose own name may be any bytes too).
QString AbsoluteFileName(const QString& name);

// Opens the file at path for reading into `file`. The reason when it cannot be opened, empty
// when it is open; `missing` says whether it is because there is no such file.
QString OpenToRead(QFile& file, const QString& path, bool* missing = nullptr);

}  // namespace dorix
