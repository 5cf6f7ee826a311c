// A cell of a network map in a dialog as its user gets it: what a screen reader reads of it (the
// map's grid is a table), and the kind whose colour it is painted in, read from the screen.
#pragma once

#include <cstdlib>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QImage>
#include <QTableView>
#include <optional>

#include "app/MapLook.h"
#include "commissioning/NetworkMap.h"

namespace dorix::test {

inline QModelIndex MapIndex(QTableView* grid, Ipv4Address a) {
  return grid->model()->index(a.Octet(3) / kMapSide, a.Octet(3) % kMapSide);
}

struct ShownCell {
  QString said;                     // the screen reader's name of the cell
  std::optional<CellKind> painted;  // the kind whose fill covers its pixels; nothing when none does
};

// The cell of the address in the /24 shown. Its colour is read from a band inside the cell's
// edge, clear of the gap between cells, the focus frame and the letter.
inline ShownCell MapCellShown(QTableView* grid, Ipv4Address a) {
  ShownCell shown;
  const QModelIndex index = MapIndex(grid, a);
  if (QAccessibleInterface* view = QAccessible::queryAccessibleInterface(grid); view && view->tableInterface()) {
    if (QAccessibleInterface* cell = view->tableInterface()->cellAt(index.row(), index.column())) {
      shown.said = cell->text(QAccessible::Name);
    }
  }
  const QImage image = grid->viewport()->grab().toImage();
  const QRect rect = grid->visualRect(index);
  const int outer = rect.width() * 22 / 100, inner = rect.width() * 30 / 100;
  const QRect band = rect.adjusted(outer, outer, -outer, -outer);
  const QRect letter = rect.adjusted(inner, inner, -inner, -inner);
  int pixels = 0, best = 0;
  for (int k = 0; k < kCellKinds; ++k) {
    const QRgb fill = LookOf(static_cast<CellKind>(k)).fill.rgb();
    int same = 0;
    pixels = 0;
    for (int y = band.top(); y <= band.bottom(); ++y) {
      for (int x = band.left(); x <= band.right(); ++x) {
        if (letter.contains(x, y)) continue;
        ++pixels;
        // Within a few steps of each colour: a system may paint through a format of its own.
        const QRgb got = image.pixel(x, y);
        same += std::abs(qRed(got) - qRed(fill)) <= 8 && std::abs(qGreen(got) - qGreen(fill)) <= 8 &&
                std::abs(qBlue(got) - qBlue(fill)) <= 8;
      }
    }
    if (same > best) {
      best = same;
      shown.painted = static_cast<CellKind>(k);
    }
  }
  // Most of the band: a system's wider font draws the letter into it.
  if (best * 10 < pixels * 6) shown.painted.reset();
  return shown;
}

}  // namespace dorix::test
