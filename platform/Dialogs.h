// Modal boxes captioned "DORIX Search"; their texts are always plain text.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace dorix {

inline constexpr const char* kApplicationTitle = "DORIX Search";

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The simple message box: the text and one OK button, no icon.
  virtual void ShowMessage(const QString& text) = 0;
  // The error box: error icon and one OK button, showing the message as given.
  virtual void ShowError(const QString& message) = 0;
  // A question with Yes and No, No the default; true for Yes.
  virtual bool Ask(const QString& question) = 0;
  // The same question without waiting for the answer: what runs goes on beneath the box, and
  // `answered` is called with the answer once the user gives it.
  virtual void AskMeanwhile(const QString& question, std::function<void(bool)> answered) = 0;
  // The file to save to, chosen by the user starting from suggestedName, of the kind `filter`
  // names ("CSV (*.csv)"); nothing when the user cancels.
  virtual std::optional<QString> AskSavePath(const QString& suggestedName,
                                             const QString& filter = QStringLiteral("CSV (*.csv)")) = 0;
  // A file to open, of the kind `filter` names; nothing when the user cancels.
  virtual std::optional<QString> AskOpenPath(const QString& filter) = 0;
};

// The error box adds a full stop to a message whose last character comes after "." in the
// character table, so "... value" ends with "value." and "... address." stays as it is.
QString ErrorBoxText(const QString& message);

}  // namespace dorix
