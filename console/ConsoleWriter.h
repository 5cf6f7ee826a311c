// Standard output and error as the commands write them: each write goes out at once, written
// and flushed, and the first one that fails is remembered with why, so that output that is lost
// (a full disk, a closed standard output, a reader that went away) is never taken for success.
#pragma once

#include <QIODevice>
#include <QString>
#include <optional>

namespace dorix::console {

class ConsoleWriter final : public QIODevice {
 public:
  // Writes to `to`, which must be open for writing; a QFileDevice is flushed after each write,
  // so that a FILE*'s buffer cannot hide a failure until the program ends.
  explicit ConsoleWriter(QIODevice& to);

  // Why the first write that failed did ("No space left on device"); nothing while every
  // write went out whole. Once one has failed, nothing more is written.
  const std::optional<QString>& Failure() const { return failure_; }

  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override;

 private:
  QIODevice& to_;
  std::optional<QString> failure_;
};

// The exit status of a command whose standard output went to `out`: 2 when some of it was
// lost, said on `err` ("dorix: cannot write the output: No space left on device"); else the
// command's own.
int StatusWithOutput(int status, const ConsoleWriter& out, QIODevice& err);

}  // namespace dorix::console
