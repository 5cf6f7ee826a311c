// POSIX: an flock on the lock file, O_APPEND writes and fdatasync.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "journal/JournalFile.h"
#include "platform/Errors.h"

namespace dorix {
namespace {

[[noreturn]] void Fail(int error) { throw Exception(std::strerror(error)); }

int Open(const QString& path, int flags) {
  int fd;
  do {
    fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(errno);
  return fd;
}

}  // namespace

JournalLock::JournalLock(const QString& path, int waitMs) {
  // Read-only is enough for flock, and lets a journal whose lock file exists be read from a
  // folder that cannot be written.
  const int fd = Open(path, O_RDONLY | O_CREAT);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) {
      ::close(fd);
      if (error == EWOULDBLOCK) throw Exception("another program has held the journal's lock for too long");
      Fail(error);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  handle_ = fd;
}

JournalLock::~JournalLock() { ::close(static_cast<int>(handle_)); }

AppendFile::AppendFile(const QString& path) {
  const int fd = Open(path, O_RDWR | O_APPEND | O_CREAT);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    Fail(error);
  }
  handle_ = fd;
  size_ = st.st_size;
}

AppendFile::~AppendFile() { ::close(static_cast<int>(handle_)); }

QByteArray AppendFile::Read(qint64 offset, qint64 n) const {
  QByteArray bytes(n, Qt::Uninitialized);
  qint64 done = 0;
  while (done < n) {
    const ssize_t got = ::pread(static_cast<int>(handle_), bytes.data() + done, static_cast<std::size_t>(n - done),
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(errno);
    if (got == 0) break;
    done += got;
  }
  bytes.truncate(done);
  return bytes;
}

void AppendFile::Append(const QByteArray& bytes) {
  const int fd = static_cast<int>(handle_);
  const auto undo = [&](int error) {
    // A line cut short on a full disk would join the next one: what was written goes again.
    while (::ftruncate(fd, size_) != 0 && errno == EINTR) {
    }
    Fail(error);
  };
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      undo(errno);
    }
    if (n == 0) undo(ENOSPC);
    done += n;
  }
  // The data and the file's new size; the time stamps may wait.
  int synced;
  do {
    synced = ::fdatasync(fd);
  } while (synced != 0 && errno == EINTR);
  if (synced != 0) undo(errno);
  size_ += bytes.size();
}

void SyncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the file's own sync still holds its bytes
  ::fsync(fd);
  ::close(fd);
}

}  // namespace dorix
