// The layout's places and sizes were designed for a narrower font than the system's sans.
// Rather than move controls, a caption that would be clipped gets its font narrowed just enough.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

namespace dorix {

// Narrows w's font so that text takes at most width pixels; never widens it.
void FitTextWidth(QWidget* w, const QString& text, int width);

// A caption and the pixels it may take.
struct CaptionRoom {
  QWidget* widget;
  QString text;
  int width;
};
// The same for many captions at once: those in one font are narrowed alike, to what the
// tightest of them needs, so that they read as one font and the system makes one narrower font
// for them rather than one for each.
void FitCaptionWidths(const std::vector<CaptionRoom>& captions);

// Width of text in w's current font.
int TextWidth(const QWidget* w, const QString& text);

}  // namespace dorix
