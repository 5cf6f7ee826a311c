// What the program keeps between runs: the site open last, to offer it again.
#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace dorix {

class Preferences {
 public:
  virtual ~Preferences() = default;
  virtual std::optional<QString> LastSite() = 0;
  virtual void SetLastSite(const QString& path) = 0;
};

// The user's settings of the system (QSettings: the registry on Windows, ~/.config on Linux).
std::unique_ptr<Preferences> SystemPreferences();

}  // namespace dorix
