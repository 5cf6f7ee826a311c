#include "site/OpenSite.h"

#include <QFile>
#include <QFileInfo>

#include "platform/Errors.h"
#include "site/SiteFile.h"

namespace dorix {
namespace {

QString LockPath(const QString& path) { return path + QStringLiteral(".lock"); }

// The file's bytes now, up to the most a site holds; empty when it cannot be read.
QByteArray BytesNow(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.read(kMaxSiteFileBytes + 1);
}

}  // namespace

std::variant<std::unique_ptr<OpenSite>, QString> OpenSite::Open(const QString& path) {
  SiteRead read = OpenSiteFile(path);
  if (!read.site) return read.error;
  std::unique_ptr<OpenSite> open(new OpenSite);
  open->site_ = std::move(*read.site);
  open->path_ = QFileInfo(path).absoluteFilePath();
  open->written_ = BytesNow(path);
  open->readOnly_ = !open->Lock(open->path_);
  return open;
}

std::unique_ptr<OpenSite> OpenSite::New(Site site) {
  std::unique_ptr<OpenSite> open(new OpenSite);
  open->site_ = std::move(site);
  open->changed_ = true;
  return open;
}

bool OpenSite::Lock(const QString& path) {
  auto lock = std::make_unique<QLockFile>(LockPath(path));
  lock->setStaleLockTime(0);  // a window that crashed leaves its lock; a live one holds it
  if (!lock->tryLock(0)) {
    // A lock left by a process that has gone is taken over.
    if (!lock->removeStaleLockFile() || !lock->tryLock(0)) return false;
  }
  lock_ = std::move(lock);
  return true;
}

void OpenSite::Save() {
  if (!HasFile()) throw Exception("The site has no file yet: save it with \"Save site as...\".");
  if (readOnly_) {
    throw Exception(QStringLiteral("The site %1 is open in another DORIX Search window and read-only here: it is not "
                                   "saved. \"Save site as...\" keeps this window's site in another file.")
                        .arg(path_)
                        .toStdString());
  }
  if (BytesNow(path_) != written_) {
    throw Exception(QStringLiteral("The site file %1 changed since this window read it: it is not overwritten. "
                                   "\"Save site as...\" keeps this window's site in another file.")
                        .arg(path_)
                        .toStdString());
  }
  SaveSiteFile(path_, site_);
  written_ = WriteSite(site_);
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
  const QString absolute = QFileInfo(path).absoluteFilePath();
  if (absolute != path_) {
    // The new file is this window's: another window holding it keeps it.
    std::unique_ptr<QLockFile> previous = std::move(lock_);
    if (!Lock(absolute)) {
      lock_ = std::move(previous);
      throw Exception(QStringLiteral("The site %1 is open in another DORIX Search window: it is not overwritten.")
                          .arg(absolute)
                          .toStdString());
    }
  }
  SaveSiteFile(absolute, site_);
  path_ = absolute;
  readOnly_ = false;
  written_ = WriteSite(site_);
  changed_ = false;
}

}  // namespace dorix
