#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/Errors.h"
#include "platform/FileNames.h"
#include "platform/SaveFile.h"
#include "platform/ScopeExit.h"

namespace dorix {
namespace {

constexpr char kMark[] = ".dorix-save-";  // "<name>.dorix-save-XXXXXX"
constexpr int kRandomLength = 6;
constexpr char kRandomSet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The folder and the name within it.
std::pair<QByteArray, QByteArray> Split(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return {QByteArray("."), path};
  return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

// The file a link names, followed to its end, so that the link stays a link; the path itself
// when it is no link or names nothing yet.
QByteArray Target(const QByteArray& path) {
  char resolved[PATH_MAX];
  struct stat st {};
  if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.constData(), resolved)) {
    return QByteArray(resolved);
  }
  return path;
}

bool IsLeftoverName(const QByteArray& entry, const QByteArray& name) {
  const QByteArray prefix = name + kMark;
  if (!entry.startsWith(prefix) || entry.size() != prefix.size() + kRandomLength) return false;
  for (qsizetype i = prefix.size(); i < entry.size(); ++i) {
    if (!std::strchr(kRandomSet, entry[i]) || entry[i] == '\0') return false;
  }
  return true;
}

// What a name is when it is no regular file; nothing for a regular file.
const char* NotAFile(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

bool WriteAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += n;
  }
  return true;
}

}  // namespace

void SaveFileAtomically(const QString& path, const QByteArray& bytes, const QString& what) {
  const QByteArray target = Target(SystemFileName(path));
  const auto [folder, name] = Split(target);
  QByteArray temporary;
  int fd = -1;
  const auto fail = [&](int error) {
    if (fd >= 0) ::close(fd);
    if (!temporary.isEmpty()) ::unlink(temporary.constData());
    throw Exception(QStringLiteral("%1 could not be saved to %2: %3")
                        .arg(what, path, QString::fromLocal8Bit(std::strerror(error)))
                        .toStdString());
  };
  if (name.isEmpty()) fail(EISDIR);
  struct stat before {};
  const bool existed = ::stat(target.constData(), &before) == 0;
  // Only a file is replaced: a device, a pipe or a socket at the name (/dev/stdout, /dev/full) is
  // the system's, and a rename would put a file in its place.
  if (existed) {
    if (const char* kind = NotAFile(before.st_mode)) {
      throw Exception(
          QStringLiteral("%1 could not be saved to %2: it is %3, not a regular file; only a file is replaced.")
              .arg(what, path, QString::fromLatin1(kind))
              .toStdString());
    }
  }
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = (folder == "/" ? folder : folder + '/') + name + kMark;
    for (int i = 0; i < kRandomLength; ++i) {
      temporary += kRandomSet[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kRandomSet - 1))];
    }
    fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      const int error = errno;
      temporary.clear();
      fail(error);
    }
  }
  if (fd < 0) {
    temporary.clear();
    fail(EEXIST);
  }
  if (existed && S_ISREG(before.st_mode)) {
    // The file keeps its owner and group where this user may give them (root may; a user may
    // give a group of theirs), then its mode (a change of owner takes the set-ID bits).
    if (::fchown(fd, before.st_uid, before.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), before.st_gid);
    (void)::fchmod(fd, before.st_mode & 07777);
  }
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) fail(errno);
  if (::rename(temporary.constData(), target.constData()) != 0) fail(errno);
  temporary.clear();
  // The rename itself on the disk too.
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
}

int RemoveSaveLeftovers(const QString& path) {
  const QByteArray target = Target(SystemFileName(path));
  const auto [folder, name] = Split(target);
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return 0;
  const ScopeExit close([&] { ::closedir(dir); });
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray entryName(entry->d_name);
    if (!IsLeftoverName(entryName, name)) continue;
    // Only a regular file of this user, never a link or what another user left.
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  return removed;
}

}  // namespace dorix
