#include <QCoreApplication>
#include <QFileInfo>

#include "platform/FileNames.h"

namespace dorix {

QString FileNameFromSystem(QByteArrayView bytes) { return QFile::decodeName(bytes.toByteArray()); }

QByteArray SystemFileName(const QString& name) { return QFile::encodeName(name); }

// Qt reads the wide command line: every name as Windows gave it.
QStringList ProgramArguments(int, char**) { return QCoreApplication::arguments(); }

QString AbsoluteFileName(const QString& name) { return QFileInfo(name).absoluteFilePath(); }

QString OpenToRead(QFile& file, const QString& path, bool* missing) {
  if (missing) *missing = false;
  file.setFileName(path);
  if (file.open(QIODevice::ReadOnly)) return {};
  if (missing) *missing = !QFileInfo::exists(path);
  return file.errorString();
}

}  // namespace dorix
