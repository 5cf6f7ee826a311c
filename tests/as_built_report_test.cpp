// The as-built report read back as its reader gets it: the PDF's text by poppler's pdftotext
// (the site's name, the date, every device's MAC and label as typed, never as markup), its pages
// (A4 landscape, nothing under 9 pt, the device table over several pages with its headings on
// each, in the site's order), and its map rendered by pdftoppm, with each cell's colour where the
// map's row and column numbers say the cell is.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <map>

#include "app/AsBuiltReport.h"
#include "app/MapLook.h"
#include "tests/Records.h"

namespace dorix {
namespace {

using namespace dorix::literals;
using test::Mac;

const QDateTime kWritten = QDateTime::fromString("2026-12-15T14:03:00+01:00", Qt::ISODate);

// What a poppler tool prints for the file, or the test fails.
QByteArray Poppler(const char* program, const QStringList& arguments) {
  QProcess p;
  p.start(QString::fromUtf8(program), arguments);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << program << " " << arguments.join(' ').toStdString() << ": "
                  << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput();
}

LocalAddress Pc0() { return {"pc0", 2, "10.77.1.1"_ip, "255.255.255.0"_ip, "10.77.1.254"_ip, {}}; }

Device Found(std::uint8_t last, Ipv4Address address, bool heard = true) {
  Device d;
  d.record = test::Device(last, address);
  d.record.mask = "255.255.255.0"_ip;
  d.record.gateway = "10.77.1.254"_ip;
  if (heard) d.heardOn = Pc0();
  return d;
}

struct Report {
  QTemporaryDir dir;
  QString path;
  explicit Report(const Site& site, const DeviceList& found, const std::vector<Neighbour>& neighbours = {}) {
    InterfaceReport interfaces;
    interfaces.addresses = {Pc0()};
    const QByteArray pdf = AsBuiltReportPdf(site, found, AddressHolders(interfaces, found, neighbours), kWritten);
    path = dir.filePath("as-built.pdf");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
  }
  QString Text() const { return QString::fromUtf8(Poppler(DORIX_PDFTOTEXT, {"-enc", "UTF-8", path, "-"})); }
  // The text page by page.
  QStringList PageTexts() const {
    QStringList pages = Text().split(u'\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
  }
  QString Info() const { return QString::fromUtf8(Poppler(DORIX_PDFINFO, {path})); }
};

// A site of four with one of each state, a label that looks like markup, a device on the address
// of a host the computer has seen.
struct SmallSite {
  Site site;
  DeviceList found;
  std::vector<Neighbour> neighbours{{"10.77.1.9"_ip, *MacAddress::Read("52:54:00:12:34:56"), 2}};
  SmallSite() {
    site.name = "Hall B <i>north</i>";
    SiteDevice gate1{Mac("00 0E 0C 0A FF 01"), "Gate 1", "by the door", {}, std::nullopt};
    gate1.planned.address = "10.77.1.20"_ip;
    gate1.lastSeen = LastSeen{kWritten, test::Device(1, "10.77.1.20"_ip), "pc0 (10.77.1.1/24)"};
    SiteDevice gate2{Mac("00 0E 0C 0A FF 02"), "<b>Gate</b> & 2", {}, {}, std::nullopt};
    gate2.planned.terminalId = 42;
    SiteDevice spare{Mac("00 0E 0C 0A FF 09"), "Spare", {}, {}, std::nullopt};
    spare.planned.address = "10.77.1.40"_ip;
    spare.lastSeen = LastSeen{QDateTime::fromString("2026-12-01T14:03:00Z", Qt::ISODate),
                              test::Device(9, "10.77.1.29"_ip), "pc0 (10.77.1.1/24)"};
    site.devices = {gate1, gate2, spare};
    found = {Found(1, "10.77.1.20"_ip), Found(2, "10.77.1.21"_ip), Found(3, "10.77.1.22"_ip), Found(4, "10.77.1.9"_ip)};
  }
};

TEST(AsBuiltReportTest, TextHoldsTheSiteTheDateAndEveryDeviceAsTyped) {
  SmallSite s;
  const Report report(s.site, s.found, s.neighbours);
  const QString text = report.Text();
  for (const char* expected : {"As-built report: Hall B <i>north</i>",
                               "2026-12-15 14:03",
                               "00 0E 0C 0A FF 01",
                               "00 0E 0C 0A FF 02",
                               "00 0E 0C 0A FF 03",
                               "00 0E 0C 0A FF 04",
                               "00 0E 0C 0A FF 09",
                               "Gate 1",
                               "<b>Gate</b> & 2",
                               "Spare",
                               "DORIX-100",
                               "10.77.1.21",
                               "255.255.255.0",
                               "As planned",
                               "Differs: Terminal ID 2 (planned 42)",
                               "Missing (last seen 2026-12-01",
                               "Not in the site",
                               "Network 10.77.1.0/24",
                               "10.77.1.9: clash: device",
                               "10.77.1.254: the gateway of pc0",
                               "Page 1 of"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  }
  const QString info = report.Info();
  EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+842 x 595 pts \\(A4\\)"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+As-built report: Hall B <i>north</i>")))
      << info.toStdString();
  QFile::remove(QCoreApplication::applicationDirPath() + "/as_built_report.pdf");
  QFile::copy(report.path, QCoreApplication::applicationDirPath() + "/as_built_report.pdf");
}

// Words as pdftotext places them: text, box in points.
struct Word {
  QString text;
  double xMin, yMin, xMax, yMax;
};
std::vector<std::vector<Word>> WordsByPage(const QString& path) {
  const QString html = QString::fromUtf8(Poppler(DORIX_PDFTOTEXT, {"-bbox", "-enc", "UTF-8", path, "-"}));
  std::vector<std::vector<Word>> pages;
  static const QRegularExpression tag(
      "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = tag.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0) == "<page ") {
      pages.emplace_back();
    } else if (!pages.empty()) {
      pages.back().push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                              m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
  }
  return pages;
}

TEST(AsBuiltReportTest, NoTextOnAnyPageIsSmallerThanNinePoints) {
  SmallSite s;
  const Report report(s.site, s.found, s.neighbours);
  const auto pages = WordsByPage(report.path);
  ASSERT_FALSE(pages.empty());
  std::size_t words = 0;
  for (const auto& page : pages) {
    for (const Word& w : page) {
      // A word's box is its font's height, ascent to descent: at least the size in points.
      EXPECT_GE(w.yMax - w.yMin, 9.0) << w.text.toStdString();
      ++words;
    }
  }
  EXPECT_GT(words, 100u);
}

TEST(AsBuiltReportTest, MapShowsEachCellsColourWhereItsRowAndColumnSayItIs) {
  SmallSite s;
  const Report report(s.site, s.found, s.neighbours);
  const auto pages = WordsByPage(report.path);
  ASSERT_FALSE(pages.empty());
  const std::vector<Word>& page = pages.front();
  // The column numbers: 0 to 15 on one line.
  std::map<int, std::map<QString, double>> lines;  // by the line's top, each number's middle
  for (const Word& w : page) lines[static_cast<int>(std::lround(w.yMin))][w.text] = (w.xMin + w.xMax) / 2;
  std::vector<double> columnX;
  for (const auto& [top, words] : lines) {
    std::vector<double> xs;
    for (int k = 0; k < 16 && words.contains(QString::number(k)); ++k) xs.push_back(words.at(QString::number(k)));
    if (xs.size() == 16u) {
      columnX = xs;
      break;
    }
  }
  ASSERT_EQ(columnX.size(), 16u) << "the map's column numbers";
  // The rows: .0, .16 ... .240 at the left.
  std::map<int, double> rowY;
  for (const Word& w : page) {
    if (w.text.startsWith('.') && w.xMax < columnX.front()) rowY[w.text.mid(1).toInt()] = (w.yMin + w.yMax) / 2;
  }
  ASSERT_EQ(rowY.size(), 16u) << "the map's row numbers";
  const double cell = columnX[1] - columnX[0];

  constexpr int kDpi = 72;  // one pixel a point
  const QString png = QFileInfo(report.path).dir().filePath("page");
  Poppler(DORIX_PDFTOPPM, {"-r", QString::number(kDpi), "-f", "1", "-l", "1", "-png", "-singlefile", report.path, png});
  const QImage image(png + ".png");
  ASSERT_FALSE(image.isNull());
  image.save(QCoreApplication::applicationDirPath() + "/as_built_report_page1.png");

  const std::vector<std::pair<int, CellKind>> cells{
      {0, CellKind::Network},   {1, CellKind::Computer},   {9, CellKind::Clash},    {20, CellKind::AsPlanned},
      {21, CellKind::Differs},  {22, CellKind::Device},    {40, CellKind::Planned}, {100, CellKind::Free},
      {254, CellKind::Gateway}, {255, CellKind::Broadcast}};
  for (const auto& [octet, kind] : cells) {
    // Left of the middle, clear of the letter.
    const double x = columnX[static_cast<std::size_t>(octet % 16)] - cell * 0.3;
    const double y = rowY[octet / 16 * 16];
    const QColor seen = image.pixelColor(static_cast<int>(x), static_cast<int>(y));
    const QColor want = LookOf(kind).fill;
    EXPECT_LE(
        std::abs(seen.red() - want.red()) + std::abs(seen.green() - want.green()) + std::abs(seen.blue() - want.blue()),
        24)
        << "10.77.1." << octet << ": " << seen.name().toStdString() << ", not " << want.name().toStdString();
  }
}

TEST(AsBuiltReportTest, ManyDevicesGoOnOverPagesWithTheHeadingsOnEach) {
  Site site;
  site.name = "Depot";
  DeviceList found;
  for (int i = 1; i <= 150; ++i) {
    const auto last = static_cast<std::uint8_t>(i);
    SiteDevice d{
        MacAddress(0x00, 0x0E, 0x0C, 0x0B, 0x00, last), QStringLiteral("Door %1").arg(i), {}, {}, std::nullopt};
    site.devices.push_back(d);
    // From .10 up, clear of the computer; the last thirty on a network of their own, with no
    // interface of the computer on it.
    const auto host = static_cast<std::uint8_t>(i + 9);
    Device f = i > 120 ? Found(last, Ipv4Address(10, 77, 9, host), false) : Found(last, Ipv4Address(10, 77, 1, host));
    f.record.mac = d.mac;
    found.push_back(f);
  }
  const Report report(site, found);
  const QStringList pages = report.PageTexts();
  const QRegularExpression count("Pages:\\s+(\\d+)");
  const auto m = count.match(report.Info());
  ASSERT_TRUE(m.hasMatch());
  const int total = m.captured(1).toInt();
  EXPECT_EQ(pages.size(), total);
  EXPECT_GE(total, 5) << "two maps and a table of 150";
  int tablePages = 0;
  int nextDevice = 1;
  for (int p = 0; p < pages.size(); ++p) {
    const QString& text = pages[p];
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(total))) << p;
    EXPECT_TRUE(text.contains("Depot")) << p;
    // The devices on this page, in the site's order from where the last page stopped.
    int onPage = 0;
    while (nextDevice <= 150 &&
           text.contains(QString::fromLatin1(
               MacAddress(0x00, 0x0E, 0x0C, 0x0B, 0x00, static_cast<std::uint8_t>(nextDevice)).Text()))) {
      EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\bDoor %1\\b").arg(nextDevice)))) << nextDevice;
      ++nextDevice;
      ++onPage;
    }
    if (onPage == 0) continue;
    ++tablePages;
    EXPECT_TRUE(text.contains("MAC Address") && text.contains("Last seen") && text.contains("State"))
        << "the headings on page " << p + 1;
    EXPECT_TRUE(text.contains(tablePages == 1 ? "Devices" : "Devices (continued)")) << p;
  }
  EXPECT_EQ(nextDevice, 151) << "every device, once, in order";
  EXPECT_GE(tablePages, 3);
  EXPECT_TRUE(report.Text().contains("Network 10.77.9.0/24"));
}

}  // namespace
}  // namespace dorix
