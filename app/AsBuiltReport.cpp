/*
 * Turns a site, the last search's devices and the known address holders into the bytes of a PDF.
 * Work runs in two passes over one QPdfWriter: the first lays out texts and records drawing
 * closures in Pages, the second opens a QPainter and runs them page by page, adding a footer.
 * Layout code measures with Text, asks Pages whether a height fits, adds closures at the current Y
 * and then moves Y on. Closures run after the functions that made them have returned, so they hold
 * copies or shared pointers. Positions are pixels at kDpi from the top left of the printable area.
 */
#include "app/AsBuiltReport.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <functional>
#include <memory>

#include "app/MapLook.h"
#include "commissioning/NetworkMap.h"
#include "devices/NetworkRules.h"
#include "platform/DeviceText.h"
#include "site/SiteCsv.h"

namespace dorix {
namespace {

// Also given to the writer as its resolution. The two must agree, or lengths from Mm would no
// longer match the page.
constexpr int kDpi = 300;
// Millimetres to device pixels: 25.4 mm is one inch, so Mm(25.4) is 300 and Mm(10) is about 118.1.
constexpr double Mm(double mm) { return mm * kDpi / 25.4; }

constexpr double kFooter = Mm(10);    // kept free at the foot of each page for its number
constexpr double kPad = Mm(1.2);      // inside a table cell
constexpr double kMapCell = Mm(6.5);  // 16 of them make a map 104 mm square
// This also bounds a row's height, which matters because the table moves a row to the next page
// whole and never splits it.
constexpr int kMaxCellLines = 12;     // a table cell's text is cut after these

// No ligatures: a reader's search and copy find "differs" as typed, not with an "ff" glyph.
QFont Font(double points, bool bold = false) {
  // Starts from the application's font, so a QGuiApplication must exist before a report is made.
  QFont font = QGuiApplication::font();
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

// Control characters (a line break in a label) become U+FFFD, as the spreadsheet exports have them.
QString Plain(QString text) {
  for (QChar& ch : text) {
    if (ch.category() == QChar::Other_Control) ch = QChar::ReplacementCharacter;
  }
  return text;
}

// Lines of a table cell, each plain.
QString Lines(std::initializer_list<QString> lines) {
  // Each value is cleaned before the join, so the only line separators are the ones put in here
  // and a value can't add a line of its own. An empty value still keeps its line: an empty model
  // name under a MAC leaves the second line blank, and an empty first value leaves the second in
  // its place.
  QStringList plain;
  for (const QString& line : lines) plain << Plain(line);
  return plain.join(QChar::LineSeparator);
}

// A plain text laid out in a width, broken at words (or anywhere in a word wider than the
// width), at most `maxLines` lines. QTextLayout reads no markup.
class Text {
 public:
  // The width is in pixels of `device`, and the font is measured for that device too; measuring
  // for the screen would give heights that don't match the PDF. What lies beyond `maxLines` gets
  // no line, so it is neither drawn nor counted in Height().
  Text(const QString& text, const QFont& font, double width, QPaintDevice* device, int maxLines = kMaxCellLines)
      : layout_(text, font, device) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    layout_.beginLayout();
    for (int n = 0; n < maxLines; ++n) {
      QTextLine line = layout_.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      // Lines are stacked by hand, since QTextLayout leaves each line's position to its caller.
      // After the loop height_ is the sum of the line heights.
      line.setPosition(QPointF(0, height_));
      height_ += line.height();
    }
    layout_.endLayout();
  }
  double Height() const { return height_; }
  void Draw(QPainter& painter, QPointF at) const { layout_.draw(&painter, at); }

 private:
  QTextLayout layout_;
  double height_ = 0;
};

using Drawing = std::function<void(QPainter&)>;

// The report's pages as drawings, laid out first so that each page can say how many there are.
class Pages {
 public:
  // `height` is the room for content only; the caller has already taken the footer's strip off it.
  Pages(QPaintDevice* device, double width, double height) : device_(device), width_(width), height_(height) {}

  QPaintDevice* Device() const { return device_; }
  double Width() const { return width_; }
  double Y() const { return y_; }
  // Only tests. Callers start the new page themselves, as some have headings to repeat there.
  bool Fits(double height) const { return y_ + height <= height_; }
  // Must be called once before the first Add, which appends to the last page and has none until
  // then.
  void NewPage() {
    pages_.emplace_back();
    y_ = 0;
  }
  void Skip(double height) { y_ += height; }
  // Doesn't move Y: the drawing carries its own position, and the caller follows with Skip for the
  // height it used.
  void Add(Drawing drawing) { pages_.back().push_back(std::move(drawing)); }
  // A text at the current line, which then moves below it.
  void Paragraph(const QString& text, const QFont& font, double after = Mm(2)) {
    auto t = std::make_shared<Text>(text, font, width_, device_, 6);
    // The gap after the text isn't part of the test, so a text that just fits stays on the page
    // even if its gap doesn't.
    if (!Fits(t->Height())) NewPage();
    // The closure needs the position as it is now; y_ has moved on by the time it runs.
    const double y = y_;
    Add([t, y](QPainter& p) {
      p.setPen(Qt::black);
      t->Draw(p, QPointF(0, y));
    });
    y_ += t->Height() + after;
  }
  const std::vector<std::vector<Drawing>>& All() const { return pages_; }

 private:
  QPaintDevice* device_;
  double width_, height_;
  double y_ = 0;
  std::vector<std::vector<Drawing>> pages_;
};

// What else holds an address of a /24, beside the map: the kinds a reader of the report looks
// for (a clash first).
std::vector<QString> MapNotes(const MapPage& page) {
  std::vector<QString> notes;
  for (const CellKind kind : {CellKind::Clash, CellKind::Gateway, CellKind::Host, CellKind::Computer}) {
    // The cells are gone through once per kind, so the notes come grouped in the order of the
    // kinds above, and in cell order within a kind.
    for (const MapCell& cell : page.cells) {
      if (cell.kind == kind) notes.push_back(cell.text);
    }
  }
  return notes;
}

// One /24 of a network: its heading, the grid with the rows' and columns' numbers, the legend and
// the notes beside it.
void AddMap(Pages& pages, const NetworkMap& map, int block) {
  const MapPage page = map.Page(block);
  const QFont body = Font(9), heading = Font(12, true);
  const QString title = map.BlockCount() > 1
                            ? QStringLiteral("Network %1: %2").arg(NetworkText(map.Network()), NetworkText(page.block))
                            : QStringLiteral("Network %1").arg(NetworkText(map.Network()));
  auto titleText = std::make_shared<Text>(title, heading, pages.Width(), pages.Device(), 2);
  const double labelWidth = Mm(10), headerHeight = Mm(5), gridSide = kMapSide * kMapCell;
  // The whole block's height: title, gap, column numbers, grid and 6 mm of space below. A map is
  // kept on one page, so all of it must fit before anything is added. The legend and notes stand
  // beside the grid and add nothing here.
  const double height = titleText->Height() + Mm(2) + headerHeight + gridSide + Mm(6);
  if (!pages.Fits(height)) pages.NewPage();
  const double top = pages.Y();
  const double gridTop = top + titleText->Height() + Mm(2) + headerHeight;
  // Captures by value, the page's cells included, because `page` and the other locals are gone
  // when the drawing runs.
  pages.Add([=](QPainter& p) {
    p.setPen(Qt::black);
    titleText->Draw(p, QPointF(0, top));
    p.setFont(body);
    for (int i = 0; i < kMapSide; ++i) {
      p.setPen(Qt::black);
      p.setFont(body);
      p.drawText(QRectF(labelWidth + i * kMapCell, gridTop - headerHeight, kMapCell, headerHeight),
                 Qt::AlignHCenter | Qt::AlignBottom, QString::number(i));
      // A row is labelled with the last octet of its first cell, and the column number is added to
      // it: row 3 reads .48, so its cell in column 5 is .53.
      p.drawText(QRectF(0, gridTop + i * kMapCell, labelWidth - Mm(1), kMapCell), Qt::AlignRight | Qt::AlignVCenter,
                 QStringLiteral(".%1").arg(i * kMapSide));
    }
    for (int r = 0; r < kMapSide; ++r) {
      for (int c = 0; c < kMapSide; ++c) {
        PaintCell(p, QRectF(labelWidth + c * kMapCell, gridTop + r * kMapCell, kMapCell, kMapCell), page.At(r, c).kind);
      }
    }
  });

  // The legend in two columns beside the grid, then the notes under it.
  const double legendLeft = labelWidth + gridSide + Mm(8);
  const double columnWidth = (pages.Width() - legendLeft) / 2;
  const double legendRow = Mm(7), swatch = Mm(6);  // a swatch's letter as large as the text
  // Rounded up, so an odd count puts the extra kind in the first column. With 7 kinds it would be
  // 4, and k = 5 would land in the second column, second row.
  const int perColumn = (kCellKinds + 1) / 2;
  for (int k = 0; k < kCellKinds; ++k) {
    const double x = legendLeft + (k / perColumn) * columnWidth;
    const double y = gridTop + (k % perColumn) * legendRow;
    auto name = std::make_shared<Text>(CellKindName(static_cast<CellKind>(k)), body, columnWidth - swatch - Mm(3),
                                       pages.Device(), 1);
    pages.Add([=](QPainter& p) {
      PaintCell(p, QRectF(x, y, swatch, swatch), static_cast<CellKind>(k));
      p.setPen(Qt::black);
      name->Draw(p, QPointF(x + swatch + Mm(2), y + (swatch - name->Height()) / 2));
    });
  }
  const double notesWidth = pages.Width() - legendLeft;
  double y = gridTop + perColumn * legendRow + Mm(4);
  const double bottom = gridTop + gridSide;
  const std::vector<QString> notes = MapNotes(page);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    auto note = std::make_shared<Text>(notes[i], body, notesWidth, pages.Device(), 3);
    // Notes still to come after this one. If this one doesn't fit either, it belongs to the
    // remainder, hence left + 1: with 10 notes and i = 6 the first that doesn't fit, left is 3 and
    // the line says "and 4 more".
    const std::size_t left = notes.size() - i - 1;
    auto more = std::make_shared<Text>(QStringLiteral("and %1 more: see the devices below.").arg(left + 1), body,
                                       notesWidth, pages.Device(), 1);
    // The last line left for the notes says how many do not fit.
    if (y + note->Height() + (left > 0 ? more->Height() : 0) > bottom) {
      pages.Add([=](QPainter& p) {
        p.setPen(Qt::black);
        more->Draw(p, QPointF(legendLeft, y));
      });
      break;
    }
    pages.Add([=](QPainter& p) {
      p.setPen(Qt::black);
      note->Draw(p, QPointF(legendLeft, y));
    });
    y += note->Height() + Mm(1);
  }
  // Moves past the whole block at once; the legend and notes were placed from gridTop and left Y
  // alone.
  pages.Skip(height);
}

// The device table's columns: headings (two lines where a column holds two values) and widths
// in millimetres of the 267 a landscape A4 page has within its margins.
struct Column {
  QString heading;
  double width;
};
// The order here is the order of the texts DeviceTexts returns, matched by index; a column added
// or moved must be changed in both. The widths are shares: AddDevices scales them to the page.
const std::vector<Column>& Columns() {
  static const std::vector<Column> columns{
      {QStringLiteral("Label"), 45},
      {Lines({QStringLiteral("MAC Address"), QStringLiteral("Model Name")}), 33},
      {Lines({QStringLiteral("IP Address"), QStringLiteral("Subnet mask")}), 30},
      {Lines({QStringLiteral("Gateway"), QStringLiteral("Terminal ID")}), 30},
      {Lines({QStringLiteral("Software IP"), QStringLiteral("Software Port")}), 32},
      {QStringLiteral("State"), 63},
      {Lines({QStringLiteral("Last seen"), QStringLiteral("Interface")}), 34},
  };
  return columns;
}

// One row of the table: each column's text laid out, and the row's height.
struct TableRow {
  std::vector<std::shared_ptr<Text>> cells;
  double height = 0;
};

// `texts` needs an entry for each column, as it is indexed by column without a check. The text's
// width is the scaled column less the padding on both sides: at scale 1 the 45 mm column is about
// 531.5 pixels and leaves about 503.1 for text. The tallest cell sets the row's height.
TableRow LayOutRow(const std::vector<QString>& texts, const QFont& font, double scale, QPaintDevice* device) {
  TableRow row;
  const std::vector<Column>& columns = Columns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    auto t = std::make_shared<Text>(texts[c], font, Mm(columns[c].width) * scale - 2 * kPad, device);
    row.height = std::max(row.height, t->Height() + 2 * kPad);
    row.cells.push_back(std::move(t));
  }
  return row;
}

// `scale` must be the one the row was laid out with, or texts would run over their columns. An
// invalid colour means no background; the fill comes first so that the rule and the texts lie on
// top of it.
void DrawRow(QPainter& p, const TableRow& row, double y, double scale, const QColor& background) {
  const std::vector<Column>& columns = Columns();
  double x = 0, width = 0;
  for (const Column& c : columns) width += Mm(c.width) * scale;
  if (background.isValid()) p.fillRect(QRectF(0, y, width, row.height), background);
  p.setPen(QPen(QColor(0x99, 0x99, 0x99), Mm(0.2)));
  p.drawLine(QPointF(0, y + row.height), QPointF(width, y + row.height));
  p.setPen(Qt::black);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    row.cells[c]->Draw(p, QPointF(x + kPad, y + kPad));
    x += Mm(columns[c].width) * scale;
  }
}

// A device found in the last search gives its current settings even where an older sighting is
// recorded. A planned device that was neither found nor seen has no record, and its setting cells
// stay blank.
std::vector<QString> DeviceTexts(const SiteRow& row) {
  // What it has: as found now, else as last seen.
  const DeviceRecord* r = row.found                                ? &row.found->record
                          : (row.planned && row.planned->lastSeen) ? &row.planned->lastSeen->record
                                                                   : nullptr;
  const std::optional<LastSeen>& seen = row.planned ? row.planned->lastSeen : std::nullopt;
  QString lastSeen;
  // The recorded sighting is preferred here, the reverse of the choice of record above: a found
  // device whose plan entry has a sighting shows that time and interface. "In the last search" is
  // for a found device without one.
  if (seen) {
    lastSeen = Lines({seen->time.toString(QStringLiteral("yyyy-MM-dd HH:mm")), seen->interfaceName});
  } else if (row.found) {
    lastSeen = Lines(
        {QStringLiteral("In the last search"), row.found->heardOn ? row.found->heardOn->InterfaceText() : QString()});
  } else {
    lastSeen = QStringLiteral("Never");
  }
  // Without a record this gives an empty text, so an unknown terminal ID or port is left blank and
  // not shown as 0.
  const auto has = [&](const auto& text) { return r ? text(*r) : QString(); };
  return {
      Plain(row.planned ? row.planned->label : QString()),
      Lines(
          {QString::fromLatin1(row.Mac().Text()), has([](const DeviceRecord& x) { return DeviceText(x.modelName); })}),
      Lines({has([](const DeviceRecord& x) { return AddressText(x.address); }),
             has([](const DeviceRecord& x) { return AddressText(x.mask); })}),
      Lines({has([](const DeviceRecord& x) { return AddressText(x.gateway); }),
             has([](const DeviceRecord& x) { return QString::number(x.terminalId); })}),
      Lines({has([](const DeviceRecord& x) { return DeviceText(x.softwareIp); }),
             has([](const DeviceRecord& x) { return QString::number(x.softwarePort); })}),
      Plain(row.state.Text()),
      lastSeen,
  };
}

void AddDevices(Pages& pages, const std::vector<SiteRow>& rows) {
  double total = 0;
  for (const Column& c : Columns()) total += Mm(c.width);
  // An A4 landscape page with 15 mm margins is 267 mm wide, the sum of the columns, so this is
  // about 1. Other widths in Columns() would still fill the page.
  const double scale = pages.Width() / total;  // the columns fill the page's width
  const QFont body = Font(9), bold = Font(9, true), heading = Font(12, true);
  std::vector<QString> headings;
  for (const Column& c : Columns()) headings.push_back(c.heading);
  const auto headRow = std::make_shared<TableRow>(LayOutRow(headings, bold, scale, pages.Device()));
  const auto title = std::make_shared<Text>(QStringLiteral("Devices"), heading, pages.Width(), pages.Device(), 1);
  const auto continued =
      std::make_shared<Text>(QStringLiteral("Devices (continued)"), heading, pages.Width(), pages.Device(), 1);
  // The title and the headings, at the top of each page the table is on.
  const auto head = [&](const std::shared_ptr<Text>& caption) {
    const double y = pages.Y();
    pages.Add([=](QPainter& p) {
      p.setPen(Qt::black);
      caption->Draw(p, QPointF(0, y));
      DrawRow(p, *headRow, y + caption->Height() + Mm(2), scale, QColor(0xDD, 0xDD, 0xDD));
    });
    pages.Skip(caption->Height() + Mm(2) + headRow->height);
  };

  std::vector<TableRow> laidOut;
  laidOut.reserve(rows.size());
  // Every row is measured before the title is placed, because the first row's height decides where
  // the table begins.
  for (const SiteRow& row : rows) laidOut.push_back(LayOutRow(DeviceTexts(row), body, scale, pages.Device()));
  const double first = laidOut.empty() ? 0 : laidOut.front().height;
  // The title and headings go to a new page unless the first row fits under them, so they are
  // never left alone at a page's foot. With no rows they are still added.
  if (!pages.Fits(title->Height() + Mm(2) + headRow->height + first)) pages.NewPage();
  head(title);
  for (std::size_t i = 0; i < laidOut.size(); ++i) {
    // The row moves into shared ownership, as its drawing outlives `laidOut`. The first row's
    // height was read before this.
    auto row = std::make_shared<TableRow>(std::move(laidOut[i]));
    if (!pages.Fits(row->height)) {
      pages.NewPage();
      head(continued);
    }
    const double y = pages.Y();
    // The shading follows the row's index in the whole table, so it goes on across a page break
    // and doesn't start anew.
    const QColor background = i % 2 ? QColor(0xF2, 0xF2, 0xF2) : QColor();
    pages.Add([=](QPainter& p) { DrawRow(p, *row, y, scale, background); });
    pages.Skip(row->height);
  }
}

QString DateText(const QDateTime& time) {
  const int offset = time.offsetFromUtc();
  // The sign is taken from the offset itself and the digits from its absolute value. An offset of
  // -1800 seconds would otherwise lose its minus, as its hours are 0; here it gives -00:30, and
  // -12600 gives 210 minutes, so -03:30.
  const int minutes = std::abs(offset) / 60;
  return QStringLiteral("%1 (UTC%2%3:%4)")
      .arg(time.toString(QStringLiteral("yyyy-MM-dd HH:mm")), offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
      .arg(minutes / 60, 2, 10, QLatin1Char('0'))
      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

QByteArray AsBuiltReportPdf(const Site& site, const DeviceList& found, const std::vector<AddressHolder>& holders,
                            const QDateTime& written) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Cleaned once here, since the name goes into the PDF's own title as well as the first heading
  // and the footers.
  const QString name = Plain(site.name);
  const QString title =
      name.isEmpty() ? QStringLiteral("As-built report") : QStringLiteral("As-built report: %1").arg(name);
  {
    // The inner scope ends the writer before `bytes` is returned, so that nothing is still writing
    // to the buffer by then.
    QPdfWriter writer(&buffer);
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("DORIX Search"));
    // Read after the resolution and the page layout are set, as both decide them. They are the
    // area within the margins, in pixels.
    const double width = writer.width(), height = writer.height();

    const std::vector<SiteRow> rows = SiteRows(site, found);
    Pages pages(&writer, width, height - kFooter);
    pages.NewPage();
    pages.Paragraph(title, Font(18, true), Mm(3));
    pages.Paragraph(QStringLiteral("Written %1 by DORIX Search.").arg(DateText(written)), Font(10), Mm(1));
    // Indexed by the state's kind, so the kinds must stay within 0 to 3; a further kind needs a
    // larger array and a place in the sentence below.
    int counts[4] = {};
    for (const SiteRow& row : rows) ++counts[static_cast<int>(row.state.kind)];
    using K = SiteState::Kind;
    pages.Paragraph(rows.empty()
                        ? QStringLiteral("No devices.")
                        : QStringLiteral("%1 devices: %2 as planned, %3 differ, %4 missing, %5 not in the site.")
                              .arg(rows.size())
                              .arg(counts[static_cast<int>(K::AsPlanned)])
                              .arg(counts[static_cast<int>(K::Differs)])
                              .arg(counts[static_cast<int>(K::Missing)])
                              .arg(counts[static_cast<int>(K::NotInSite)]),
                    Font(10), Mm(6));

    int maps = 0, notDrawn = 0;
    for (const Ipv4Network& network : NetworksOfSite(rows)) {
      const NetworkMap map(SiteMapInput(network, holders, rows));
      for (const int block : map.BlocksWithDevices()) {
        // The limit counts maps over all networks together, and the loop goes on past it only to
        // count: 70 blocks with devices give 64 maps and "6 more".
        if (maps >= kMaxReportMaps) {
          ++notDrawn;
          continue;
        }
        AddMap(pages, map, block);
        ++maps;
      }
    }
    if (notDrawn > 0) {
      pages.Paragraph(QStringLiteral("%1 more /24s with devices of the site are not drawn.").arg(notDrawn), Font(10),
                      Mm(4));
    }
    AddDevices(pages, rows);

    // Opened only after the layout is complete, when the number of pages is fixed for "Page 1 of
    // n".
    QPainter painter(&writer);
    const QFont footer = Font(9);
    const int count = static_cast<int>(pages.All().size());
    for (int i = 0; i < count; ++i) {
      // The painter already begins on a first page; a call for i = 0 would leave a blank one at
      // the front.
      if (i > 0) writer.newPage();
      for (const Drawing& d : pages.All()[static_cast<std::size_t>(i)]) {
        // Pens and fonts set by one drawing are undone before the next, so the drawings don't
        // depend on each other's settings.
        painter.save();
        d(painter);
        painter.restore();
      }
      painter.setFont(footer);
      painter.setPen(Qt::black);
      // The footer lies in the strip kept out of Pages' height: it starts 3 mm below the content
      // and is 7 mm high.
      const QRectF foot(0, height - kFooter + Mm(3), width, kFooter - Mm(3));
      // A long title is cut with an ellipsis at three quarters of the width, so it can't run into
      // the page number at the right. It is measured for the writer, as it is drawn at that
      // resolution.
      const QString left = QFontMetricsF(footer, &writer).elidedText(title, Qt::ElideRight, width * 0.75);
      painter.drawText(foot, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, left);
      painter.drawText(foot, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                       QStringLiteral("Page %1 of %2").arg(i + 1).arg(count));
    }
    // Ends the painting while the writer and the buffer still exist, which completes the document
    // in `bytes`.
    painter.end();
  }
  return bytes;
}

}  // namespace dorix
