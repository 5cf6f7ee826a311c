// How the network map looks, on screen and on paper: each kind of cell in its own colour (the
// Okabe-Ito colours, which people with any kind of colour blindness tell apart) and with its own
// letter or pattern, so that no kind is told by its colour alone.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include "commissioning/NetworkMap.h"

class QPainter;

namespace dorix {

struct CellLook {
  QColor fill;
  QColor ink;      // of the letter, and of the pattern over the fill
  QString letter;  // empty for none
  Qt::BrushStyle pattern = Qt::NoBrush;
};

CellLook LookOf(CellKind kind);

// One cell in its rectangle: its colour, its pattern and its letter, with a frame when it has the
// keyboard focus. The letter's size follows the cell's.
void PaintCell(QPainter& painter, const QRectF& rect, CellKind kind, bool focus = false);

}  // namespace dorix
