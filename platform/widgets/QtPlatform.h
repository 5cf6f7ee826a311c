// The real message boxes and shell, on Qt Widgets.
#pragma once

#include "platform/Dialogs.h"
#include "platform/Shell.h"

namespace dorix {

class QtDialogs final : public Dialogs {
 public:
  void ShowMessage(const QString& text) override;
  void ShowError(const QString& message) override;
  bool Ask(const QString& question) override;
  void AskMeanwhile(const QString& question, std::function<void(bool)> answered) override;
  std::optional<QString> AskSavePath(const QString& suggestedName, const QString& filter) override;
  std::optional<QString> AskOpenPath(const QString& filter) override;
};

class DesktopShell final : public Shell {
 public:
  void OpenUrl(const QString& url) override;
};

}  // namespace dorix
