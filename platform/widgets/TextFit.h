// The layout's places and sizes were designed for a narrower font than the system's sans.
// Rather than move controls, a caption that would be clipped gets its font narrowed just enough.
#pragma once

#include <QString>
#include <QWidget>

namespace dorix {

// Narrows w's font so that text takes at most width pixels; never widens it.
void FitTextWidth(QWidget* w, const QString& text, int width);

// Width of text in w's current font.
int TextWidth(const QWidget* w, const QString& text);

}  // namespace dorix
