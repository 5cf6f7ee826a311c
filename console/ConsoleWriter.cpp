/*
 * Passes each write on to another device whole, or remembers the first failure, which
 * StatusWithOutput turns into exit status 2.
 */
#include "console/ConsoleWriter.h"

#include <QFileDevice>

#include "console/Commands.h"

namespace dorix::console {

ConsoleWriter::ConsoleWriter(QIODevice& to) : to_(to) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

qint64 ConsoleWriter::writeData(const char* data, qint64 size) {
  if (failure_) return -1;
  const auto fail = [&] {
    failure_ = to_.errorString().isEmpty() ? QStringLiteral("the write failed") : to_.errorString();
    setErrorString(*failure_);
    return qint64{-1};
  };
  // The device may take only part of the bytes: if it takes 4 of 10, the next write starts at byte
  // 4. Zero counts as a failure, or the loop might never end.
  for (qint64 done = 0; done < size;) {
    const qint64 n = to_.write(data + done, size - done);
    if (n <= 0) return fail();
    done += n;
  }
  if (auto* file = qobject_cast<QFileDevice*>(&to_); file && !file->flush()) return fail();
  return size;
}

int StatusWithOutput(int status, const ConsoleWriter& out, QIODevice& err) {
  if (!out.Failure()) return status;
  err.write(QStringLiteral("dorix: cannot write the output: %1\n").arg(*out.Failure()).toUtf8());
  return kCannotRun;
}

}  // namespace dorix::console
