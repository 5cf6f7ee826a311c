/*
 * Gives each kind of map cell its colours and mark, and draws a cell in layers: the line colour,
 * the fill, the pattern, the letter and the focus frame. Each layer covers the one before, so
 * their order matters.
 */
#include "app/MapLook.h"

#include <QPaintDevice>
#include <QPainter>

namespace dorix {

CellLook LookOf(CellKind kind) {
  const QColor black(0x00, 0x00, 0x00), white(0xFF, 0xFF, 0xFF);
  switch (kind) {
    case CellKind::Outside: return {QColor(0xEE, 0xEE, 0xEE), QColor(0xAA, 0xAA, 0xAA), {}, Qt::BDiagPattern};
    case CellKind::Network: return {QColor(0x77, 0x77, 0x77), white, QStringLiteral("N")};
    case CellKind::Broadcast: return {QColor(0x44, 0x44, 0x44), white, QStringLiteral("B")};
    case CellKind::Reserved: return {QColor(0xC8, 0xC8, 0xC8), QColor(0x80, 0x80, 0x80), {}, Qt::DiagCrossPattern};
    case CellKind::Computer: return {black, white, QStringLiteral("C")};
    case CellKind::Gateway: return {QColor(0x00, 0x72, 0xB2), white, QStringLiteral("G")};
    case CellKind::Clash: return {QColor(0xD5, 0x5E, 0x00), white, QStringLiteral("X")};
    case CellKind::AsPlanned: return {QColor(0x00, 0x9E, 0x73), white, QStringLiteral("=")};
    case CellKind::Differs: return {QColor(0xE6, 0x9F, 0x00), black, QStringLiteral("\u2260")};
    case CellKind::Device: return {QColor(0x56, 0xB4, 0xE9), black, QStringLiteral("D")};
    case CellKind::Host: return {QColor(0xCC, 0x79, 0xA7), black, QStringLiteral("H")};
    case CellKind::Planned: return {QColor(0xF0, 0xE4, 0x42), black, QStringLiteral("P")};
    case CellKind::Free: return {white, black, {}};
  }
  // Reached only by a value outside the listed kinds, which then looks like a free cell. With no
  // default case, compilers can warn when a new kind is missing above.
  return {white, black, {}};
}

void PaintCell(QPainter& painter, const QRectF& rect, CellKind kind, bool focus) {
  const CellLook look = LookOf(kind);
  // Paired with restore at the end, so the font, pen and brush set here do not carry over to the
  // next cell.
  painter.save();
  // A light line between cells, so that free cells side by side still read as cells.
  const double gap = std::max(1.0, rect.width() / 24.0);
  const QRectF cell = rect.adjusted(gap / 2, gap / 2, -gap / 2, -gap / 2);
  painter.fillRect(rect, QColor(0xD0, 0xD0, 0xD0));
  painter.fillRect(cell, look.fill);
  if (look.pattern != Qt::NoBrush) {
    // The pattern's lines are as far apart on paper as on the screen.
    QBrush brush(look.ink, look.pattern);
    const double scale = painter.device() ? painter.device()->logicalDpiX() / 96.0 : 1.0;
    // At 600 dpi the scale is 6.25; at 120 dpi it is 1.25 and the pattern stays as it is.
    if (scale > 1.5) brush.setTransform(QTransform::fromScale(scale, scale));
    painter.fillRect(cell, brush);
  }
  if (!look.letter.isEmpty()) {
    QFont font = painter.font();
    font.setBold(true);
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96.0;
    // Turns 55% of the height from device units into points: 40 at 96 dpi gives 16.5. The floor is
    // there because a font size has to be above zero.
    font.setPointSizeF(std::max(1.0, rect.height() * 0.55 * 72.0 / dpi));
    painter.setFont(font);
    painter.setPen(look.ink);
    painter.drawText(cell, Qt::AlignCenter, look.letter);
  }
  if (focus) {
    // Black and white, so that it shows on every colour.
    const double w = std::max(2.0, rect.width() / 10.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0), w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // A pen draws centred on its path, so half its width is taken off to keep the frame inside the
    // cell. With w at 4 the black covers 0 to 4 from the edge, and the white, 2 wide at 5, covers
    // 4 to 6.
    painter.drawRect(cell.adjusted(w / 2, w / 2, -w / 2, -w / 2));
    painter.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), w / 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(cell.adjusted(w * 1.25, w * 1.25, -w * 1.25, -w * 1.25));
  }
  painter.restore();
}

}  // namespace dorix
