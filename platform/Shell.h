#pragma once

#include <QString>

namespace dorix {

// Opens a URL with the desktop's default application (a device's web page in the browser).
class Shell {
 public:
  virtual ~Shell() = default;
  virtual void OpenUrl(const QString& url) = 0;
};

}  // namespace dorix
