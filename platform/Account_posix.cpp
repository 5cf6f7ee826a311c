#include "platform/Account.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <optional>
#include <utility>
#include <vector>

namespace dorix {
namespace {

// The password database's entry for the process's account: its name and home folder.
std::optional<std::pair<QString, QString>> AccountEntry() {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return std::pair{QString::fromLocal8Bit(found->pw_name), QString::fromLocal8Bit(found->pw_dir)};
}

}  // namespace

QString SystemAccountName() {
  if (const auto entry = AccountEntry()) return entry->first;
  return QStringLiteral("uid %1").arg(geteuid());
}

QString SystemDataFolder() {
  QString home = qEnvironmentVariable("HOME");
  if (home.isEmpty()) {
    const auto entry = AccountEntry();
    if (entry && !entry->second.isEmpty()) home = entry->second;
  }
  // No home at all: the current folder, as a relative path would be, rather than the root.
  if (home.isEmpty()) home = QDir::currentPath();
  return QDir(home).absoluteFilePath(QStringLiteral(".local/share"));
}

}  // namespace dorix
