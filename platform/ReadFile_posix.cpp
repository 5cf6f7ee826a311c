#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ReadFile.h"

#include "platform/FileNames.h"
#include "platform/ScopeExit.h"

namespace dorix {
namespace {

QString KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return QStringLiteral("a named pipe (FIFO)");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
  if (S_ISDIR(mode)) return QStringLiteral("a folder");
  return QStringLiteral("no regular file");
}

FileRead NotRegular(const QString& path, mode_t mode) {
  return {FileRead::Trouble::NotRegular,
          {},
          QStringLiteral("%1 is %2, not a regular file: only a file is read.").arg(path, KindOf(mode))};
}

FileRead Unreadable(const QString& path, int error) {
  return {FileRead::Trouble::Unreadable,
          {},
          QStringLiteral("%1 cannot be read: %2.").arg(path, QString::fromLocal8Bit(std::strerror(error)))};
}

}  // namespace

FileRead ReadRegularFile(const QString& path, qint64 maxBytes) {
  const QByteArray name = SystemFileName(path);
  // Looked at before it is opened, so that no device is even opened; and again on the open file,
  // as the name may have been given to something else in between.
  struct stat before {};
  if (::stat(name.constData(), &before) != 0) {
    if (errno == ENOENT) return {FileRead::Trouble::Missing, {}, QStringLiteral("There is no file %1.").arg(path)};
    return Unreadable(path, errno);
  }
  if (!S_ISREG(before.st_mode)) return NotRegular(path, before.st_mode);
  // O_NONBLOCK: a FIFO put in its place opens without waiting for a writer.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Unreadable(path, errno);
  ScopeExit close([fd] { ::close(fd); });
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return Unreadable(path, errno);
  if (!S_ISREG(opened.st_mode)) return NotRegular(path, opened.st_mode);
  if (opened.st_size > maxBytes) return {FileRead::Trouble::TooLarge, {}, {}};
  FileRead read;
  read.bytes.resize(static_cast<qsizetype>(opened.st_size) + 1);
  qsizetype got = 0;
  // One byte more than the file held when it was opened, up to one more than the limit: a file
  // that grew shows as such, and the read ends there whatever it does.
  while (true) {
    if (got == read.bytes.size()) {
      if (got > maxBytes) break;
      read.bytes.resize(std::min<qsizetype>(got * 2 + 4096, maxBytes + 1));
    }
    const ssize_t n = ::read(fd, read.bytes.data() + got, static_cast<std::size_t>(read.bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Unreadable(path, errno);
    if (n == 0) break;
    got += n;
  }
  read.bytes.truncate(got);
  if (got > maxBytes) return {FileRead::Trouble::TooLarge, {}, {}};
  return read;
}

bool SameFile(const QString& a, const QString& b) {
  struct stat sa {
  }, sb{};
  if (::stat(SystemFileName(a).constData(), &sa) != 0 || ::stat(SystemFileName(b).constData(), &sb) != 0) {
    return false;
  }
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace dorix
