#include "site/OpenSite.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryFile>

#include "platform/Errors.h"
#include "platform/FileNames.h"
#include "platform/ReadFile.h"
#include "platform/SaveFile.h"
#include "site/SiteFile.h"

namespace dorix {
namespace {

QString LockPath(const QString& path) { return path + QStringLiteral(".lock"); }

// The name the command line runs under: a lock of its is another dorix's, not a window's.
constexpr const char* kConsoleName = "dorix";

// Why the lock file could not be made, in the words of the user's trouble rather than Qt's.
QString WhyNotLocked(const QLockFile& lock, const QString& lockPath) {
  const QFileInfo at(lockPath);
  if (at.isDir()) return QStringLiteral("there is a folder %1 where its lock file would be").arg(lockPath);
  const QString folder = at.absolutePath();
  switch (lock.error()) {
    case QLockFile::LockFailedError: {
      qint64 pid = 0;
      QString host, application;
      if (!lock.getLockInfo(&pid, &host, &application)) {
        return QStringLiteral("its lock file %1 is held by another program").arg(lockPath);
      }
      const QString where = host.isEmpty() || host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0
                                ? QStringLiteral("process %1").arg(pid)
                                : QStringLiteral("process %1 on %2").arg(pid).arg(host);
      if (application == QLatin1String(kConsoleName)) {
        return QStringLiteral("another dorix (%1) is updating it").arg(where);
      }
      return QStringLiteral("it is open in a DORIX Search window (%1)").arg(where);
    }
    case QLockFile::PermissionError:
      if (QStorageInfo(folder).isReadOnly()) {
        return QStringLiteral("the folder %1 is read-only, so its lock file cannot be made").arg(folder);
      }
      return QStringLiteral("this user may not write in the folder %1, so its lock file cannot be made").arg(folder);
    default: {
      // Qt keeps the system's reason to itself: a file written beside it tells it (a full disk).
      QTemporaryFile probe(folder + QStringLiteral("/.dorix-lock-probe-XXXXXX"));
      if (probe.open()) {
        const QByteArray some(4096, ' ');
        if (probe.write(some) == some.size() && probe.flush()) {
          return QStringLiteral("its lock file %1 cannot be made").arg(lockPath);
        }
      }
      return QStringLiteral("its lock file %1 cannot be made: %2").arg(lockPath, probe.errorString());
    }
  }
}

// The file's bytes now, up to the most a site holds; empty when it cannot be read.
QByteArray BytesNow(const QString& path) { return ReadRegularFile(path, kMaxSiteFileBytes).bytes; }

}  // namespace

std::variant<std::unique_ptr<OpenSite>, QString> OpenSite::Open(const QString& path) {
  SiteRead read = OpenSiteFile(path);
  if (!read.site) return read.error;
  std::unique_ptr<OpenSite> open(new OpenSite);
  open->site_ = std::move(*read.site);
  open->path_ = AbsoluteFileName(path);
  open->written_ = BytesNow(path);
  if (auto why = open->Lock(open->path_)) {
    open->readOnly_ = true;
    open->readOnlyWhy_ = *why;
  }
  // What a save cut short by a crash left beside the file goes, while no other save can be under
  // way.
  if (!open->readOnly_) RemoveSaveLeftovers(open->path_);
  return open;
}

std::unique_ptr<OpenSite> OpenSite::New(Site site) {
  std::unique_ptr<OpenSite> open(new OpenSite);
  open->site_ = std::move(site);
  open->changed_ = true;
  return open;
}

std::optional<QString> OpenSite::Lock(const QString& path) {
  auto lock = std::make_unique<QLockFile>(LockPath(path));
  lock->setStaleLockTime(0);  // a window that crashed leaves its lock; a live one holds it
  if (!lock->tryLock(0)) {
    // A lock left by a process that has gone is taken over.
    if (lock->error() != QLockFile::LockFailedError || !lock->removeStaleLockFile() || !lock->tryLock(0)) {
      return WhyNotLocked(*lock, LockPath(path));
    }
  }
  lock_ = std::move(lock);
  return std::nullopt;
}

void OpenSite::Save() {
  if (!HasFile()) throw Exception("The site has no file yet: save it with \"Save site as...\".");
  if (readOnly_) {
    throw Exception(QStringLiteral("The site %1 is read-only here: %2. It is not saved; \"Save site as...\" keeps "
                                   "this window's site in another file.")
                        .arg(path_, readOnlyWhy_)
                        .toStdString());
  }
  if (BytesNow(path_) != written_) {
    throw Exception(QStringLiteral("The site file %1 changed since this window read it: it is not overwritten. "
                                   "\"Save site as...\" keeps this window's site in another file.")
                        .arg(path_)
                        .toStdString());
  }
  RemoveSaveLeftovers(path_);
  written_ = SaveSiteFile(path_, site_);
  changed_ = false;
}

bool OpenSite::FileChanged() const { return HasFile() && BytesNow(path_) != written_; }

QString OpenSite::Reload(bool keepChanges) {
  SiteRead read = OpenSiteFile(path_);
  if (!read.site) return read.error;
  const QByteArray bytes = BytesNow(path_);
  if (keepChanges && changed_) {
    const SiteRead base = ReadSite(written_);
    site_ = MergeEdits(base.site ? *base.site : Site{}, site_, *read.site);
    changed_ = !(site_ == *read.site);
  } else {
    site_ = std::move(*read.site);
    changed_ = false;
  }
  written_ = bytes;
  return {};
}

void OpenSite::SaveAs(const QString& path) {
  const QString absolute = AbsoluteFileName(path);
  std::unique_ptr<QLockFile> previous;
  const bool another = absolute != path_;
  if (another) {
    // The new file is this window's: another window holding it keeps it.
    previous = std::move(lock_);
    if (const auto why = Lock(absolute)) {
      lock_ = std::move(previous);
      throw Exception(QStringLiteral("The site is not saved to %1: %2.").arg(absolute, *why).toStdString());
    }
  }
  RemoveSaveLeftovers(absolute);
  try {
    written_ = SaveSiteFile(absolute, site_);
  } catch (...) {
    // Not saved: the window keeps the file it had, and its lock.
    if (another) lock_ = std::move(previous);
    throw;
  }
  path_ = absolute;
  readOnly_ = false;
  readOnlyWhy_.clear();
  changed_ = false;
}

}  // namespace dorix
