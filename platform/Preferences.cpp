/*
 * Stores the last site's path through QSettings, under one key that reader and writer must share.
 */
#include "platform/Preferences.h"

#include <QSettings>

namespace dorix {
namespace {

class SettingsPreferences final : public Preferences {
 public:
  std::optional<QString> LastSite() override {
    const QString path = settings_.value(QStringLiteral("site/last")).toString();
    // A key never written reads as an empty string, so storing an empty path also means no site.
    if (path.isEmpty()) return std::nullopt;
    return path;
  }
  void SetLastSite(const QString& path) override { settings_.setValue(QStringLiteral("site/last"), path); }

 private:
  QSettings settings_{QStringLiteral("DORIX Search"), QStringLiteral("DORIX Search")};
};

}  // namespace

std::unique_ptr<Preferences> SystemPreferences() { return std::make_unique<SettingsPreferences>(); }

}  // namespace dorix
