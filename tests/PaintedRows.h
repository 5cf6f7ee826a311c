// What a table view shows of its rows, read from the screen as a sighted user reads it: each row
// laid out inside the viewport where a click finds it, and each cell's text painted there.
#pragma once

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QTableView>
#include <algorithm>
#include <cstdlib>
#include <map>

namespace dorix::test {

// The pixels of a cell that differ clearly from its background (the colour most of it has):
// the ink of its text, its box.
struct Ink {
  int pixels = 0;
  int left = 0, right = -1;  // the columns it spans, in the cell's own pixels
  int Width() const { return pixels ? right - left + 1 : 0; }
};

inline Ink InkIn(const QImage& image, QRect cell) {
  cell = cell.intersected(image.rect());
  std::map<QRgb, int> counts;
  for (int y = cell.top(); y <= cell.bottom(); ++y) {
    for (int x = cell.left(); x <= cell.right(); ++x) ++counts[image.pixel(x, y)];
  }
  if (counts.empty()) return {};
  const QRgb background =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  Ink ink;
  for (int y = cell.top(); y <= cell.bottom(); ++y) {
    for (int x = cell.left(); x <= cell.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int distance = std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                           std::abs(qBlue(p) - qBlue(background));
      if (distance < 96) continue;
      const int column = x - cell.left();
      ink.left = ink.pixels ? std::min(ink.left, column) : column;
      ink.right = std::max(ink.right, column);
      ++ink.pixels;
    }
  }
  return ink;
}

// Why the view does not show the first rows of its model (every row when rows is -1), each with
// its texts, to someone looking at it; empty when it does. A row must lie inside the viewport, and a click on its
// cells' centres must find them; each cell with a text that is in sight must be painted with ink across at least a
// third of that text's width (or of the cell, when the text is cut short). The rows are read from a grab of the
// viewport, as the screen would show it.
inline QStringList PaintedRowProblems(QTableView* view, int rows = -1) {
  QCoreApplication::processEvents();  // the view lays out its rows when the event loop runs
  QStringList problems;
  const QAbstractItemModel* model = view->model();
  const QRect viewport = view->viewport()->rect();
  const QPixmap grabbed = view->viewport()->grab();
  const QImage image = grabbed.toImage();
  const qreal scale = grabbed.devicePixelRatio();
  if (rows < 0) rows = model->rowCount();
  if (rows == 0 || model->rowCount() < rows) problems << QStringLiteral("the model has %1 rows").arg(model->rowCount());
  for (int r = 0; r < std::min(rows, model->rowCount()); ++r) {
    bool anyText = false;
    for (int c = 0; c < model->columnCount(); ++c) {
      const QModelIndex index = model->index(r, c);
      const QString text = index.data().toString();
      const QString where = QStringLiteral("row %1 column %2 (%3)").arg(r).arg(c).arg(text.left(40));
      anyText = anyText || !text.isEmpty();
      const QRect rect = view->visualRect(index);
      const QRect shown = rect.intersected(viewport);
      if (view->isColumnHidden(c) || (shown.isEmpty() && rect.isValid() && rect.left() >= viewport.right())) {
        continue;  // a column beyond the right edge: read after scrolling sideways
      }
      if (!rect.isValid() || shown.isEmpty()) {
        problems << where + QStringLiteral(" is not laid out inside the viewport");
        continue;
      }
      if (view->indexAt(shown.center()) != index) problems << where + QStringLiteral(" is not where a click finds it");
      if (text.isEmpty()) continue;
      // A margin inside the cell keeps its grid line and the focus frame out.
      const QRect inner = shown.adjusted(3, 3, -3, -3);
      const Ink ink = InkIn(image, QRect((inner.topLeft() * scale), inner.size() * scale));
      const int wanted = std::min(view->fontMetrics().horizontalAdvance(text), inner.width()) / 3;
      if (ink.Width() < wanted * scale) {
        problems << where + QStringLiteral(": %1 px of ink across, %2 expected").arg(ink.Width()).arg(wanted);
      }
    }
    if (!anyText) problems << QStringLiteral("row %1 has no text to show").arg(r);
  }
  return problems;
}

// How much of the cell is in sight without scrolling sideways, in pixels of its width.
inline int WidthInSight(QTableView* view, const QModelIndex& index) {
  return view->visualRect(index).intersected(view->viewport()->rect()).width();
}

}  // namespace dorix::test
