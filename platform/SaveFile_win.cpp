#include <QSaveFile>

#include "platform/Errors.h"
#include "platform/SaveFile.h"

namespace dorix {

void SaveFileAtomically(const QString& path, const QByteArray& bytes, const QString& what) {
  QSaveFile file(path);
  const auto fail = [&] {
    const QString why = file.errorString();
    file.cancelWriting();
    throw Exception(QStringLiteral("%1 could not be saved to %2: %3").arg(what, path, why).toStdString());
  };
  if (!file.open(QIODevice::WriteOnly)) fail();
  if (file.write(bytes) != bytes.size()) fail();
  // The bytes wait in the file's buffer until here, and a full disk shows only now: the commit
  // of Qt 6.4 renames the file into place even when its own last write failed.
  if (!file.flush()) fail();
  if (!file.commit()) fail();
}

int RemoveSaveLeftovers(const QString&) { return 0; }

}  // namespace dorix
