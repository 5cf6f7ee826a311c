#pragma once

#include <QString>
#include <QValidator>

namespace dorix {

// What the sweep address field takes: digits and ".". Backspace and keys that type no
// character (arrows, Delete, Home, Tab) change no text of their own and are not judged here.
inline bool Edit1KeyPasses(QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; }

// The field's one rule for every way text enters it: typed, pasted, dropped or composed by an
// input method. A text with any other character is refused whole; the address reader judges
// the rest when Refresh is pressed.
class SweepAddressValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& text, int&) const override {
    for (const QChar c : text) {
      if (!Edit1KeyPasses(c)) return Invalid;
    }
    return Acceptable;
  }
};

}  // namespace dorix
