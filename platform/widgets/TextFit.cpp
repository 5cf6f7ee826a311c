#include "platform/widgets/TextFit.h"

#include <QFontMetrics>
#include <algorithm>
#include <map>

namespace dorix {

int TextWidth(const QWidget* w, const QString& text) { return QFontMetrics(w->font()).horizontalAdvance(text); }

void FitTextWidth(QWidget* w, const QString& text, int width) { FitCaptionWidths({{w, text, width}}); }

void FitCaptionWidths(const std::vector<CaptionRoom>& captions) {
  std::map<QString, std::vector<const CaptionRoom*>> byFont;
  for (const CaptionRoom& c : captions) byFont[c.widget->font().key()].push_back(&c);
  for (const auto& entry : byFont) {
    const auto& group = entry.second;  // a name, not a structured binding: clang 14 captures none
    QFont f = group.front()->widget->font();
    const QFontMetrics designed(f);
    // The stretch the tightest caption needs, by proportion; rounding in the glyph widths can
    // leave a pixel over, so a little more is taken off until every one fits.
    int stretch = 100;
    for (const CaptionRoom* c : group) {
      const int needed = designed.horizontalAdvance(c->text);
      if (needed > c->width && needed > 0) stretch = std::min(stretch, 100 * c->width / needed);
    }
    if (stretch == 100) continue;
    const auto allFit = [&](const QFontMetrics& m) {
      return std::all_of(group.begin(), group.end(),
                         [&](const CaptionRoom* c) { return m.horizontalAdvance(c->text) <= c->width; });
    };
    for (stretch = std::clamp(stretch, 60, 100); stretch > 60; --stretch) {
      f.setStretch(stretch);
      if (allFit(QFontMetrics(f))) break;
    }
    f.setStretch(stretch);
    for (const CaptionRoom* c : group) c->widget->setFont(f);
  }
}

}  // namespace dorix
