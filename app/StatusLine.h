// A dialog's status line as screen readers know it: a status bar, named by its text, whose
// every new text is told to them, so that a reader speaks it without the line having the focus.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace dorix {

class StatusLineAccessible final : public QAccessibleWidget {
 public:
  explicit StatusLineAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StatusBar) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<const QLabel*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
};

// The label becomes a status line: a status bar to screen readers, and a place the focus can
// be put (not by Tab), where a reader reads what it says.
inline void MakeStatusLine(QLabel* label) {
  static const char* const kStatusLine = "dorixStatusLine";
  static const bool installed = [] {
    QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
      auto* line = qobject_cast<QLabel*>(object);
      if (!line || !line->property(kStatusLine).toBool()) return nullptr;
      return new StatusLineAccessible(line);
    });
    return true;
  }();
  (void)installed;
  label->setProperty(kStatusLine, true);
  label->setFocusPolicy(Qt::ClickFocus);
  // An interface made before (the label's text set by the designer's code) is made anew.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label);
      made && made->role() != QAccessible::StatusBar) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}

// Tells screen readers the status line says something new.
inline void AnnounceStatusLine(QLabel* label) {
  QAccessibleEvent changed(label, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

}  // namespace dorix
