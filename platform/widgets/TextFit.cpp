#include "platform/widgets/TextFit.h"

#include <QFontMetrics>
#include <algorithm>

namespace dorix {

int TextWidth(const QWidget* w, const QString& text) { return QFontMetrics(w->font()).horizontalAdvance(text); }

void FitTextWidth(QWidget* w, const QString& text, int width) {
  const int needed = TextWidth(w, text);
  if (needed <= width || needed <= 0) return;
  QFont f = w->font();
  int stretch = std::clamp(100 * width / needed, 60, 100);
  // Rounding in the glyph widths can leave a pixel over; narrow a little more until it fits.
  for (; stretch >= 60; --stretch) {
    f.setStretch(stretch);
    if (QFontMetrics(f).horizontalAdvance(text) <= width) break;
  }
  w->setFont(f);
}

}  // namespace dorix
