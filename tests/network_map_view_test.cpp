// The network map on screen, offscreen: the colour painted where each cell is, the focus cell's
// frame and what the status line, the tooltip and a screen reader say, the keys that move the
// focus and turn the /24, and the address a free cell gives when chosen. A picture of the map is
// kept beside the test program (network_map.png).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <set>

#include "app/MapLook.h"
#include "app/NetworkMapView.h"
#include "devices/NetworkRules.h"
#include "tests/Bytes.h"
#include "tests/Records.h"

namespace dorix {
namespace {

using namespace dorix::literals;
using test::Mac;
using Kind = AddressHolder::Kind;

// A found device with no label, state or plan. The tests set those on the returned value where
// they need them.
MapDevice At(const char* mac, std::optional<Ipv4Address> address) {
  return MapDevice{Mac(mac), QStringLiteral("DORIX-100"), {}, address, {}, {}, {}};
}

// 10.77.1.0/25: every kind but one on one page (the other half of the /24 is outside it).
NetworkMapInput Mixed() {
  NetworkMapInput in;
  // The mask also serves as a mark: the colour test tells this input from TwoBlocks() by it. The
  // network ends at .127, so .128 to .255 are drawn as outside.
  in.network = {"10.77.1.0"_ip, "255.255.255.128"_ip};
  // The host at .30 has another hardware address than the device there, which makes the clash. The
  // host at .9 is alone on its address.
  in.holders = {{"10.77.1.1"_ip, "this computer's address (pc0)", std::nullopt, Kind::Computer},
                {"10.77.1.126"_ip, "the gateway of pc0", std::nullopt, Kind::Gateway},
                {"10.77.1.9"_ip, "in use by a host", *MacAddress::Read("52:54:00:12:34:56"), Kind::Host},
                {"10.77.1.30"_ip, "in use by a host", *MacAddress::Read("52:54:00:aa:bb:cc"), Kind::Host}};
  MapDevice asPlanned = At("00 0E 0C 01 00 04", "10.77.1.40"_ip);
  asPlanned.state = SiteState{SiteState::Kind::AsPlanned, {}, {}};
  asPlanned.label = "<b>Gate</b> & 4";  // a label is shown as typed, never as markup
  MapDevice differs = At("00 0E 0C 01 00 06", "10.77.1.60"_ip);
  differs.state = SiteState{SiteState::Kind::Differs, {"terminal ID 2 (planned 6)"}, {}};
  // Its present address is not on this network, so it appears once, as the Planned cell at .50.
  MapDevice planned = At("00 0E 0C 01 00 05", "192.168.0.66"_ip);
  planned.planned = "10.77.1.50"_ip;
  in.devices = {At("00 0E 0C 01 00 02", "10.77.1.20"_ip), At("00 0E 0C 01 00 03", "10.77.1.30"_ip), asPlanned, differs,
                planned};
  return in;
}

// 10.77.0.0/23: two /24s; 10.77.1.0 is no device's.
NetworkMapInput TwoBlocks() {
  NetworkMapInput in;
  in.network = {"10.77.0.0"_ip, "255.255.254.0"_ip};
  in.holders = {{"10.77.0.1"_ip, "this computer's address (pc0)", std::nullopt, Kind::Computer}};
  in.devices = {At("00 0E 0C 01 00 02", "10.77.1.20"_ip)};
  return in;
}

// The grid is filled row by row with 16 cells to a row: .20 is row 20 / 16 = 1, column 20 % 16 =
// 4. The first three octets are not looked at, so the address must be on the page now shown.
QModelIndex IndexOf(QTableView* grid, Ipv4Address a) {
  return grid->model()->index(a.Octet(3) / kMapSide, a.Octet(3) % kMapSide);
}

class NetworkMapViewTest : public testing::Test {
 protected:
  // Puts a map on screen and leaves the grid laid out, so that cell rectangles can be asked for.
  // Call it before Focus() and before any use of the grid. A test may call it again to change the
  // map of the same view.
  void Show(NetworkMapInput input) {
    view.SetMap(NetworkMap(std::move(input)));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.resize(view.sizeHint());  // as the view asks for once shown, with its fonts
    // Lets the resize take effect, since the tests turn cell rectangles into pixels and click
    // positions at once.
    QApplication::processEvents();
    // The grid is found by its object name, so renaming it in the view breaks these tests.
    grid = view.findChild<QTableView*>("NetworkMapGrid");
    ASSERT_NE(grid, nullptr);
  }
  // Needed by tests that send keys or ask a screen reader for the focus. The window has to be
  // active before the grid can take the keyboard focus, and both arrive later through events,
  // hence the waits.
  void Focus() {
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }, 2000));
  }
  // The share of the cell's pixels (its rectangle in the viewport's picture) that have a colour.
  static double Share(const QImage& image, const QRect& rect, const QColor& colour) {
    int same = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      // Adds one for each pixel that matches exactly. QRect's right() and bottom() are the last
      // pixels inside it, so the loops include them. The rectangle must lie within the image and
      // must not be empty, because its area is the divisor.
      for (int x = rect.left(); x <= rect.right(); ++x) same += image.pixelColor(x, y).rgb() == colour.rgb();
    }
    return static_cast<double>(same) / (rect.width() * rect.height());
  }

  NetworkMapView view;
  // A child of the view, which owns it. It is null until Show() has found it.
  QTableView* grid = nullptr;
};

TEST_F(NetworkMapViewTest, PaintsEachKindInItsColourWhereItsCellIs) {
  // Two maps are needed to see each kind, as Mixed() has no reserved address. For TwoBlocks() the
  // second page has to be turned to first.
  for (NetworkMapInput input : {Mixed(), TwoBlocks()}) {
    const bool mixed = input.network.Mask() == "255.255.255.128"_ip;
    Show(input);
    if (!mixed) view.ShowBlock(1);  // where 10.77.1.0 is
    grid->clearFocus();
    // The viewport is grabbed, not the grid, because visualRect() gives viewport coordinates. A
    // picture of the whole grid would shift the cells by the headings.
    const QImage image = grid->viewport()->grab().toImage();
    // Kept for people to look at. No check depends on whether it could be saved.
    if (mixed) view.grab().save(QCoreApplication::applicationDirPath() + "/network_map.png");
    std::set<int> kinds;
    for (int r = 0; r < kMapSide; ++r) {
      for (int c = 0; c < kMapSide; ++c) {
        const MapCell& cell = view.Page().At(r, c);
        const QRect rect = grid->visualRect(grid->model()->index(r, c));
        // Must hold before Share() reads pixels. It also proves that the size the view asks for
        // shows all 256 cells without scrolling.
        ASSERT_TRUE(image.rect().contains(rect)) << "every cell is in sight";
        // More than half the cell has to be exactly the fill, which leaves room for other things
        // drawn in it.
        EXPECT_GT(Share(image, rect, LookOf(cell.kind).fill), 0.5) << cell.text.toStdString();
        kinds.insert(static_cast<int>(cell.kind));
      }
    }
    if (mixed) {
      EXPECT_EQ(kinds.size(), static_cast<std::size_t>(kCellKinds - 1)) << "all but the reserved kind";
    } else {
      EXPECT_TRUE(kinds.contains(static_cast<int>(CellKind::Reserved)));
    }
  }
  // Each kind's colour is its own.
  std::set<QRgb> colours;
  // Relies on the kinds being numbered from 0 without gaps. Two kinds with one colour would
  // collapse into a single entry and make the set too small.
  for (int k = 0; k < kCellKinds; ++k) colours.insert(LookOf(static_cast<CellKind>(k)).fill.rgb());
  EXPECT_EQ(colours.size(), static_cast<std::size_t>(kCellKinds));
}

// One text has to reach the user in three ways: as the view's status text, on the label that shows
// it, and as the name of the cell a screen reader finds in focus. The grid must have the keyboard
// focus for the last of these.
TEST_F(NetworkMapViewTest, FocusCellIsFramedAndSaidByTheStatusLineAndTheScreenReader) {
  Show(Mixed());
  Focus();
  ASSERT_TRUE(view.ShowAddress("10.77.1.20"_ip));
  const QString said = "10.77.1.20: device 00 0E 0C 01 00 02 (DORIX-100)";
  EXPECT_EQ(view.StatusText(), said);
  EXPECT_EQ(view.findChild<QLabel*>("NetworkMapStatus")->text(), said);
  // Checked first because there may be no focus cell to read from.
  ASSERT_TRUE(view.FocusCell());
  EXPECT_EQ(view.FocusCell()->address, "10.77.1.20"_ip);
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
  ASSERT_NE(table->focusChild(), nullptr);
  EXPECT_EQ(table->focusChild()->text(QAccessible::Name), said);

  // The frame is black on the focus cell's edge; another free cell's edge is its fill.
  const QImage image = grid->viewport()->grab().toImage();
  const QRect focused = grid->visualRect(IndexOf(grid, "10.77.1.20"_ip));
  const QRect other = grid->visualRect(IndexOf(grid, "10.77.1.21"_ip));
  // The point is two pixels in from the left edge, half way down. A frame drawn thinner or further
  // in would miss this column. The cell at .21 beside it has no focus and shows plain fill at the
  // same spot.
  EXPECT_EQ(image.pixelColor(focused.left() + 2, focused.center().y()).rgb(), QColor(Qt::black).rgb());
  EXPECT_EQ(image.pixelColor(other.left() + 2, other.center().y()).rgb(), LookOf(CellKind::Free).fill.rgb());
}

// The focus stays on .20 while the pointer is on .40, so the status line shows which of the two
// wins: the pointer while it is over a cell, the focus otherwise.
TEST_F(NetworkMapViewTest, PointerSaysTheCellUnderItAndItsTooltipIsPlainText) {
  Show(Mixed());
  Focus();
  ASSERT_TRUE(view.ShowAddress("10.77.1.20"_ip));
  const QRect rect = grid->visualRect(IndexOf(grid, "10.77.1.40"_ip));
  QTest::mouseMove(grid->viewport(), rect.center());
  const QString label = "10.77.1.40: device <b>Gate</b> & 4 (00 0E 0C 01 00 04, DORIX-100), as planned";
  // The move reaches the grid through the event loop, so the text is waited for rather than read
  // at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.StatusText() == label; }, 2000)) << view.StatusText().toStdString();

  // Sends the tooltip request directly, so the test does not have to rest the pointer over the
  // cell for the usual delay. The event needs the position both in the viewport and on the screen.
  QHelpEvent help(QEvent::ToolTip, rect.center(), grid->viewport()->mapToGlobal(rect.center()));
  QApplication::sendEvent(grid->viewport(), &help);
  ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
  QTextDocument shown;
  // Reads the tooltip as a rich text viewer would. If the label was escaped, the reading gives
  // back <b>Gate</b> & 4 as typed. If it was not, the tags would be taken as markup and vanish
  // from the plain text.
  shown.setHtml(QToolTip::text());
  EXPECT_EQ(shown.toPlainText(), label) << QToolTip::text().toStdString();
  // The tooltip belongs to the application, not to this view, so it is taken down before anything
  // else looks at it.
  QToolTip::hideText();

  // The pointer gone, the line says the focus cell again.
  QEvent leave(QEvent::Leave);
  // sendEvent() returns after the event has been handled, so the status line can be checked right
  // away.
  QApplication::sendEvent(grid->viewport(), &leave);
  EXPECT_EQ(view.StatusText(), "10.77.1.20: device 00 0E 0C 01 00 02 (DORIX-100)");
}

// The keys are pressed one after the other, and the focus is the address they must end on.
struct KeyCase {
  const char* name;
  std::vector<Qt::Key> keys;
  Ipv4Address focus;
};
DORIX_PRINTS_NAME(KeyCase)

class NetworkMapKeyTest : public NetworkMapViewTest, public testing::WithParamInterface<KeyCase> {};

// From 10.77.0.20 (row .16, column 4) of 10.77.0.0/23.
TEST_P(NetworkMapKeyTest, KeysMoveTheFocusCell) {
  Show(TwoBlocks());
  Focus();
  ASSERT_TRUE(view.ShowAddress("10.77.0.20"_ip));
  for (const Qt::Key key : GetParam().keys) QTest::keyClick(grid, key);
  ASSERT_TRUE(view.FocusCell());
  EXPECT_EQ(view.FocusCell()->address.Text(), GetParam().focus.Text());
  // The status line must follow the keys too, not just the focus.
  EXPECT_EQ(view.StatusText(), view.FocusCell()->text);
  EXPECT_EQ(view.Block(), GetParam().focus.Octet(2));
}

// Down adds a row of 16, so .20 becomes .36. Left and then Up gives 20 - 1 - 16 = 3. Home and End
// stay in the row, at .16 and .31. Turning the page keeps the last octet, and a page key at the
// last page changes nothing. The Right that follows there shows that the focus is still where it
// was.
INSTANTIATE_TEST_SUITE_P(
    Keys, NetworkMapKeyTest,
    testing::Values(KeyCase{"Right", {Qt::Key_Right}, "10.77.0.21"_ip},
                    KeyCase{"Down", {Qt::Key_Down}, "10.77.0.36"_ip},
                    KeyCase{"LeftUp", {Qt::Key_Left, Qt::Key_Up}, "10.77.0.3"_ip},
                    KeyCase{"Home", {Qt::Key_Home}, "10.77.0.16"_ip}, KeyCase{"End", {Qt::Key_End}, "10.77.0.31"_ip},
                    KeyCase{"TopStaysAtTop", {Qt::Key_Up, Qt::Key_Up}, "10.77.0.4"_ip},
                    KeyCase{"PageDownTurnsToTheNextSlash24", {Qt::Key_PageDown}, "10.77.1.20"_ip},
                    KeyCase{
                        "PageDownAtTheLastStays", {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Right}, "10.77.1.21"_ip},
                    KeyCase{"PageUpTurnsBack", {Qt::Key_PageDown, Qt::Key_PageUp}, "10.77.0.20"_ip}),
    test::CaseName{});

// The cell is on the map of Mixed(), and chosen says whether its address must be given out.
struct ChooseCase {
  const char* name;
  Ipv4Address cell;
  bool click;  // else Enter on it
  bool chosen;
};
DORIX_PRINTS_NAME(ChooseCase)

class NetworkMapChooseTest : public NetworkMapViewTest, public testing::WithParamInterface<ChooseCase> {};

TEST_P(NetworkMapChooseTest, OnlyAFreeCellGivesItsAddress) {
  const ChooseCase& c = GetParam();
  Show(Mixed());
  Focus();
  std::vector<Ipv4Address> chosen;
  // Each signal is collected, not just the last, so a choice that is reported twice fails the
  // comparison below.
  QObject::connect(&view, &NetworkMapView::freeAddressChosen, [&](Ipv4Address a) { chosen.push_back(a); });
  const QModelIndex index = IndexOf(grid, c.cell);
  if (c.click) {
    // Mouse events go to the viewport, as the cell rectangles are in its coordinates.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
  } else {
    // Enter acts on the focus cell, so the focus is put there first. A click needs no such step
    // and moves the focus itself.
    ASSERT_TRUE(view.ShowAddress(c.cell));
    QTest::keyClick(grid, Qt::Key_Return);
  }
  EXPECT_EQ(view.FocusCell()->address, c.cell) << "the cell chosen has the focus";
  if (c.chosen) {
    EXPECT_EQ(chosen, std::vector<Ipv4Address>{c.cell});
  } else {
    // The message is evaluated when the check fails, and then there is a first element to read.
    EXPECT_TRUE(chosen.empty()) << chosen.front().Text();
  }
}

INSTANTIATE_TEST_SUITE_P(Choose, NetworkMapChooseTest,
                         testing::Values(ChooseCase{"ClickOnFree", "10.77.1.21"_ip, true, true},
                                         ChooseCase{"EnterOnFree", "10.77.1.70"_ip, false, true},
                                         ChooseCase{"ClickOnDevice", "10.77.1.20"_ip, true, false},
                                         ChooseCase{"EnterOnPlanned", "10.77.1.50"_ip, false, false},
                                         ChooseCase{"ClickOnComputer", "10.77.1.1"_ip, true, false},
                                         ChooseCase{"ClickOutside", "10.77.1.200"_ip, true, false}),
                         test::CaseName{});

// Walks the grid as a screen reader does, through Qt's table interface, and compares each cell's
// name with the text of the page. The keyboard focus is not needed for this.
TEST_F(NetworkMapViewTest, ScreenReaderReadsTheCellsAsATable) {
  Show(Mixed());
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(grid);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Table);
  EXPECT_EQ(a->text(QAccessible::Name), "Network map of 10.77.1.0/24");
  QAccessibleTableInterface* table = a->tableInterface();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), kMapSide);
  ASSERT_EQ(table->columnCount(), kMapSide);
  for (int r = 0; r < kMapSide; ++r) {
    for (int c = 0; c < kMapSide; ++c) {
      QAccessibleInterface* cell = table->cellAt(r, c);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->role(), QAccessible::Cell);
      EXPECT_EQ(cell->text(QAccessible::Name), view.Page().At(r, c).text);
    }
  }
  // A cell's headings say where in the /24 it is: row .16, column 4 is 10.77.1.20.
  QAccessibleTableCellInterface* cell = table->cellAt(1, 4)->tableCellInterface();
  ASSERT_NE(cell, nullptr);
  // Qt makes the heading cells anew for each call and keeps none of them: the caller hands them
  // to Qt's cache to be deleted.
  const QList<QAccessibleInterface*> rowHeadings = cell->rowHeaderCells();
  const QList<QAccessibleInterface*> columnHeadings = cell->columnHeaderCells();
  // The size is checked before front() is used. Each cell has one heading per direction, and their
  // sum gives the last octet: .16 and 4 make .20.
  ASSERT_EQ(rowHeadings.size(), 1);
  EXPECT_EQ(rowHeadings.front()->text(QAccessible::Name), ".16");
  ASSERT_EQ(columnHeadings.size(), 1);
  EXPECT_EQ(columnHeadings.front()->text(QAccessible::Name), "4");
  for (QAccessibleInterface* heading : rowHeadings + columnHeadings) {
    // Registering gives the heading an id in Qt's cache, and deleting by that id frees it. Without
    // this each heading would leak.
    QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(heading));
  }
  EXPECT_EQ(table->cellAt(1, 4)->text(QAccessible::Name), "10.77.1.20: device 00 0E 0C 01 00 02 (DORIX-100)");
}

TEST_F(NetworkMapViewTest, PreviousAndNextTurnTheSlash24sOfALargerNetwork) {
  Show(TwoBlocks());
  // The buttons and the caption are looked up once and used again after the second Show(), so a
  // new map must update these widgets and not replace them.
  auto* previous = view.findChild<QToolButton*>("PreviousBlock");
  auto* next = view.findChild<QToolButton*>("NextBlock");
  auto* caption = view.findChild<QLabel*>("NetworkMapCaption");
  EXPECT_FALSE(previous->isEnabled());
  EXPECT_TRUE(next->isEnabled());
  EXPECT_EQ(caption->text(), "10.77.0.0/24 of 10.77.0.0/23 (1 of 2)");
  EXPECT_EQ(view.FocusCell()->address, "10.77.0.2"_ip) << "the first free cell";
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(caption->text(), "10.77.1.0/24 of 10.77.0.0/23 (2 of 2)");
  EXPECT_EQ(view.Page().block.Text(), "10.77.1.0/24");
  EXPECT_EQ(view.Page().cells[20].kind, CellKind::Device);
  EXPECT_TRUE(previous->isEnabled());
  EXPECT_FALSE(next->isEnabled());
  QTest::mouseClick(previous, Qt::LeftButton);
  EXPECT_EQ(view.Page().block.Text(), "10.77.0.0/24");
  // A smaller network says which /24 it is drawn in.
  Show(Mixed());
  // The wording turns round with the size: "of" when the page is a part of the network, "in" when
  // the network is a part of the page. With a single page neither button has anywhere to go.
  EXPECT_EQ(caption->text(), "10.77.1.0/25 in 10.77.1.0/24");
  EXPECT_FALSE(previous->isEnabled());
  EXPECT_FALSE(next->isEnabled());
}

// A map is set anew each time the plan changes, so the user must not lose the place. What counts
// is whether the network is the same.
TEST_F(NetworkMapViewTest, NewPlanOnTheSameNetworkKeepsThePlaceAndShowsTheChange) {
  Show(TwoBlocks());
  ASSERT_TRUE(view.ShowAddress("10.77.1.30"_ip));
  NetworkMapInput changed = TwoBlocks();
  changed.devices.front().planned = "10.77.1.30"_ip;
  // Set directly rather than through Show(), as the view is already on screen.
  view.SetMap(NetworkMap(changed));
  EXPECT_EQ(view.Block(), 1);
  EXPECT_EQ(view.FocusCell()->address, "10.77.1.30"_ip);
  EXPECT_EQ(view.FocusCell()->kind, CellKind::Planned);
  EXPECT_EQ(view.StatusText(), "10.77.1.30: planned for 00 0E 0C 01 00 02, now at 10.77.1.20");
  // Another network starts over where its computer is.
  view.SetMap(NetworkMap(Mixed()));
  EXPECT_EQ(view.Block(), 0);
  // The focus starts over as well, on the first free cell: .0 is the network and .1 the computer.
  EXPECT_EQ(view.FocusCell()->address, "10.77.1.2"_ip);
}

// How the plan dialog takes the map in: the map follows the plan as its fields change, and a
// click on a free cell makes that the first address. Three factory devices heard on pc0
// (10.77.1.21/24, gateway .254).
TEST(NetworkMapDemoTest, ClickOnAFreeCellStartsThePlanThere) {
  const LocalAddress pc0{"pc0", 2, "10.77.1.21"_ip, "255.255.255.0"_ip, "10.77.1.254"_ip, {}};
  InterfaceReport report;
  report.addresses = {pc0};
  DeviceList selected;
  for (std::uint8_t i = 1; i <= 3; ++i) {
    Device d;
    d.record = test::Device(i, "192.168.0.66"_ip);
    d.heardOn = pc0;
    selected.push_back(d);
  }
  // The holders are worked out once, from the selected devices and an empty neighbour table, and
  // serve each plan made below.
  const auto holders = AddressHolders(report, selected, {});
  const PlanFields defaults = PlanDefaults(selected, holders);

  QWidget dialog;
  auto* first = new QLineEdit(&dialog);
  auto* map = new NetworkMapView(&dialog);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(first);
  layout->addWidget(map);
  // Connected before the first text is set, so that setting it already builds a plan and a map.
  // Each change starts from the defaults and replaces the first address alone.
  QObject::connect(first, &QLineEdit::textChanged, [&] {
    PlanFields fields = defaults;
    fields.firstAddress = first->text();
    const AddressPlan plan = MakePlan(selected, fields, holders);
    // While the fields give no network, the map stays as it was.
    if (const auto network = PlanNetwork(selected, fields)) {
      map->SetMap(NetworkMap(PlanMapInput(*network, holders, selected, plan)));
    }
  });
  // Closes the circle: the click sets the text, the changed text makes a new plan, and the new
  // plan sets the map, all before the click returns.
  QObject::connect(map, &NetworkMapView::freeAddressChosen, [&](Ipv4Address a) { first->setText(AddressText(a)); });
  first->setText(defaults.firstAddress);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(map->Page().cells[1].kind, CellKind::Planned) << "the plan starts at the lowest free address";

  auto* grid = map->findChild<QTableView*>("NetworkMapGrid");
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(IndexOf(grid, "10.77.1.30"_ip)).center());
  EXPECT_EQ(first->text(), "10.77.1.30");
  // Three devices from .30 take .30, .31 and .32. The address .1 is free again because the map is
  // built from the new plan and keeps nothing of the old one.
  for (const int octet : {30, 31, 32}) EXPECT_EQ(map->Page().cells[octet].kind, CellKind::Planned) << octet;
  EXPECT_EQ(map->Page().cells[1].kind, CellKind::Free);
  // The map was replaced during the click, but it is of the same network, so the focus stays on
  // the clicked cell. Its text now tells of the plan.
  EXPECT_EQ(map->FocusCell()->address, "10.77.1.30"_ip);
  EXPECT_EQ(map->StatusText(), "10.77.1.30: planned for 00 0E 0C 0A FF 01, now at 192.168.0.66");
  dialog.grab().save(QCoreApplication::applicationDirPath() + "/network_map_plan.png");
}

}  // namespace
}  // namespace dorix
