// The site open in the window: its devices, its file, and whether this window may write it.
#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "site/Site.h"

namespace dorix {

class OpenSite {
 public:
  // The site in the file at path. Another window that has it open keeps it: here it opens
  // read-only (ReadOnly() says so). The reason, when the file is no site.
  static std::variant<std::unique_ptr<OpenSite>, QString> Open(const QString& path);
  // A site of no file yet (a plan imported, say).
  static std::unique_ptr<OpenSite> New(Site site);

  const Site& Get() const { return site_; }
  // The site to change: it is then to be saved.
  Site& Edit() {
    changed_ = true;
    return site_;
  }
  const QString& Path() const { return path_; }
  bool HasFile() const { return !path_.isEmpty(); }
  bool ReadOnly() const { return readOnly_; }
  // Why it is read-only here, when it is: what kept its lock file from being made, in a phrase
  // ("it is open in a DORIX Search window (process 4711)", "another dorix (process 4711) is
  // updating it", "the folder /srv/sites is read-only", "there is a folder /srv/sites/a.json.lock
  // where its lock file would be", "its lock file cannot be made: No space left on device").
  const QString& ReadOnlyWhy() const { return readOnlyWhy_; }
  bool Changed() const { return changed_; }

  // Writes it to its file, whole, then in place. Refused (dorix::Exception, saying why, the file
  // untouched) when this window has it read-only, or when the file changed since it was read or
  // written here: another program's site is never overwritten unseen.
  void Save();
  // Writes it to path, which it is kept in from then on (and this window holds it).
  void SaveAs(const QString& path);
  // The file holds another site than this window read or wrote (another program wrote it).
  bool FileChanged() const;
  // The site read again from its file: this window's changes kept over what the file holds now
  // (then still to be saved), or dropped. The reason, when the file is no site now.
  QString Reload(bool keepChanges);

 private:
  OpenSite() = default;
  // Holds the file for this window; when it cannot, why not (see ReadOnlyWhy).
  std::optional<QString> Lock(const QString& path);

  Site site_;
  QString path_;
  bool readOnly_ = false;
  QString readOnlyWhy_;
  bool changed_ = false;
  QByteArray written_;  // the file's bytes as read or last written here
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace dorix
