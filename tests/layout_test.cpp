// The window as laid out: every control's parent, caption, limits and first state; the places
// judged by invariants (inside the parent, no overlap, captions that fit, octet rows); and what a
// screen reader is told about it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include "platform/widgets/TextFit.h"
#include "table/DeviceTable.h"
#include "table/view/StringGridView.h"
#include "tests/Bytes.h"
#include "tests/Records.h"
#include "tests/WindowHarness.h"

namespace dorix {
namespace {

using test::WindowHarness;

// What the design says of each control besides its place: parent, caption, limits, first
// state and font. Places are judged by the invariants below, not restated.
struct Control {
  const char* name;
  const char* parent;
  const char* caption;  // nullptr: not checked
  int maxLength = -1;   // -1: not an edit
  bool readOnly = false;
  bool enabled = true;
  bool hidden = false;
  int fontPixels = 11;
  bool bold = false;
};

const Control kControls[] = {
    {"GroupBox", "TSearchFrm", ""},
    {"StringGrid", "TSearchFrm", nullptr, -1, false, true, false, 11, true},
    {"GroupBox1", "TSearchFrm", "Search"},
    {"ProgressBar1", "TSearchFrm", nullptr},
    {"Label17", "GroupBox",
     "PS:                                     IP 192.168.0.0 scan 192.168.0.1~192.168.0.255 IP 192.168.0.66 only scan "
     "192.168.0.66"},
    {"Panel1", "GroupBox", nullptr},
    {"Panel2", "GroupBox", nullptr},
    {"IPRefresh", "GroupBox", "Refresh", -1, false, true, false, 11, true},
    {"ExitFrm", "GroupBox", "Exit", -1, false, true, false, 11, true},
    {"BitBtn1", "GroupBox", "STOP", -1, false, true, true, 11, true},
    {"Memo", "Panel1", nullptr, -1, true, true, false, 11, true},
    {"Label1", "Panel2", "IP Address : ", -1, false, true, false, 11, true},
    {"Label2", "Panel2", "Subnet Mask : ", -1, false, true, false, 11, true},
    {"Label3", "Panel2", "Gateway : ", -1, false, true, false, 11, true},
    {"Label4", "Panel2", ".", -1, false, true, false, 16, true},
    {"Label5", "Panel2", ".", -1, false, true, false, 16, true},
    {"Label6", "Panel2", ".", -1, false, true, false, 13, true},
    {"Label7", "Panel2", ".", -1, false, true, false, 16, true},
    {"Label8", "Panel2", ".", -1, false, true, false, 16, true},
    {"Label9", "Panel2", ".", -1, false, true, false, 16, true},
    {"Label10", "Panel2", ".", -1, false, true, false, 16, true},
    {"Label11", "Panel2", ".", -1, false, true, false, 16, true},
    {"Label12", "Panel2", ".", -1, false, true, false, 16, true},
    {"Label13", "Panel2", "Mac Address : ", -1, false, true, false, 11, true},
    {"Label14", "Panel2", "Software IP : ", -1, false, true, false, 11, true},
    {"Label15", "Panel2", "Software Port : ", -1, false, true, false, 11, true},
    {"Label16", "Panel2", "Terminal ID : ", -1, false, true, false, 11, true},
    {"IP1", "Panel2", "0", 32767},
    {"IP2", "Panel2", "0", 3},
    {"IP3", "Panel2", "0", 3},
    {"IP4", "Panel2", "0", 3},
    {"Mask1", "Panel2", "0", 3},
    {"Mask2", "Panel2", "0", 3},
    {"Mask3", "Panel2", "0", 3},
    {"Mask4", "Panel2", "0", 3},
    {"GW1", "Panel2", "0", 3},
    {"GW2", "Panel2", "0", 3},
    {"GW3", "Panel2", "0", 3},
    {"GW4", "Panel2", "0", 3},
    {"Alter", "Panel2", "Alter", -1, false, true, false, 13, true},
    {"MacS", "Panel2", "", 32767, true},
    {"SIP1", "Panel2", "", 64},
    {"Edit6", "Panel2", "0", 32767},
    {"Edit7", "Panel2", "0", 32767},
    {"RadioButton1", "GroupBox1", "Broadcast"},
    {"RadioButton2", "GroupBox1", "Specific IP Address"},
    {"Edit1", "GroupBox1", "", 15, false, false},
    // The line under the progress bar: what changed, and the watch at its right end.
    {"SearchChanges", "TSearchFrm", "", -1, false, false},
    {"Watch", "TSearchFrm", "Watch"},
    {"WatchIntervalLabel", "TSearchFrm", "Watch interval (s)"},
    {"WatchInterval", "TSearchFrm", nullptr},
};

QString Caption(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return {};
}

class LayoutTest : public testing::Test {
 protected:
  WindowHarness h{{}};  // no adapters: nothing searched, the window as laid out
};

TEST_F(LayoutTest, EveryControlHasItsParentCaptionLimitsAndFirstState) {
  for (const Control& c : kControls) {
    SCOPED_TRACE(c.name);
    QWidget* w = h.Get(c.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), c.parent);
    if (c.caption) {
      EXPECT_EQ(Caption(w), c.caption);
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      EXPECT_EQ(e->maxLength(), c.maxLength);
      EXPECT_EQ(e->isReadOnly(), c.readOnly);
    }
    EXPECT_EQ(w->isEnabled(), c.enabled);
    EXPECT_EQ(w->isHidden(), c.hidden);
    EXPECT_EQ(w->font().pixelSize(), c.fontPixels);
    EXPECT_EQ(w->font().bold(), c.bold);
  }
}

// The table, the configuration group and the bar are designed 777 pixels wide on a window whose
// inside is 772: their right edge is cut by the window, and only that.
bool FullWidthBand(const QString& name) { return name == "StringGrid" || name == "GroupBox" || name == "ProgressBar1"; }

TEST_F(LayoutTest, EveryControlLiesWithinItsParent) {
  for (const Control& c : kControls) {
    QWidget* w = h.Get(c.name);
    QRect place = w->geometry();
    if (FullWidthBand(c.name)) {
      EXPECT_EQ(place.x(), 0) << c.name;
      EXPECT_GE(place.right(), w->parentWidget()->rect().right()) << c.name;
      place.setRight(w->parentWidget()->rect().right());
    }
    EXPECT_TRUE(w->parentWidget()->rect().contains(place)) << c.name;
  }
}

// What a control covers: a label only as far as its text reaches (its box may be wider).
QRect Covered(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap()) {
    return {w->x(), w->y(), TextWidth(w, label->text().trimmed()), w->height()};  // blanks draw nothing
  }
  return w->geometry();
}

// Controls the design puts over others on purpose: STOP takes Refresh's place while a search
// runs (only one of them is shown), the Search box sits on the configuration group, and the
// bands and the two radio buttons share one pixel row of frame.
bool OverlapsByDesign(const QString& a, const QString& b) {
  const auto pair = [&](const char* x, const char* y) { return (a == x && b == y) || (a == y && b == x); };
  return pair("BitBtn1", "IPRefresh") || pair("GroupBox1", "GroupBox");
}

TEST_F(LayoutTest, NoTwoControlsOverlapExceptWhereTheDesignStacksThem) {
  for (const Control& a : kControls) {
    for (const Control& b : kControls) {
      if (QString(a.name) >= QString(b.name) || QString(a.parent) != QString(b.parent)) continue;
      if (OverlapsByDesign(a.name, b.name)) continue;
      const QRect shared = Covered(h.Get(a.name)).intersected(Covered(h.Get(b.name)));
      // One pixel row or column is a shared frame line, not a control hiding another.
      EXPECT_TRUE(shared.isEmpty() || shared.height() <= 1 || shared.width() <= 1) << a.name << " and " << b.name;
    }
  }
}

TEST_F(LayoutTest, EveryCaptionFitsItsControl) {
  for (const Control& c : kControls) {
    QWidget* w = h.Get(c.name);
    int room = w->width();
    if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
      // A wrapped note must fit its longest word on a line.
      QString longest;
      for (const QString& word : label->text().split(' ', Qt::SkipEmptyParts)) {
        if (TextWidth(w, word) > TextWidth(w, longest)) longest = word;
      }
      EXPECT_LE(TextWidth(w, longest), room) << c.name;
      continue;
    }
    if (qobject_cast<QRadioButton*>(w)) {
      room -= w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
              w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
    } else if (qobject_cast<QCheckBox*>(w)) {
      room -= w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
              w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
    } else if (qobject_cast<QPushButton*>(w)) {
      room -= 8;  // the button's frame
    } else if (!qobject_cast<QLabel*>(w)) {
      continue;
    }
    EXPECT_LE(TextWidth(w, Caption(w)), room) << c.name;
  }
}

// The octet fields of each group stand on one row, left to right, each followed by its dot.
TEST_F(LayoutTest, OctetFieldsOfAGroupShareARowInOrder) {
  for (const char* group : {"IP", "Mask", "GW"}) {
    QWidget* previous = nullptr;
    for (int i = 1; i <= 4; ++i) {
      QWidget* field = h.Get((std::string(group) + std::to_string(i)).c_str());
      if (previous) {
        EXPECT_EQ(field->y(), previous->y()) << group << i;
        EXPECT_EQ(field->size(), previous->size()) << group << i;
        EXPECT_GT(field->x(), previous->geometry().right()) << group << i;
      }
      previous = field;
    }
  }
}

TEST_F(LayoutTest, WindowIsFixedAtItsDesignedSizeWithItsCaptionAndIcon) {
  EXPECT_EQ(h.form->windowTitle(), "DORIX Search 1.5 (2011/01/07)");
  // The designed 772 x 539, and the changes line under the progress bar.
  EXPECT_EQ(h.form->size(), QSize(772, 558));
  EXPECT_EQ(h.form->minimumSize(), QSize(772, 558));
  EXPECT_EQ(h.form->maximumSize(), QSize(772, 558));
  QWidget* bar = h.Get("ProgressBar1");
  QWidget* changes = h.Get("SearchChanges");
  EXPECT_EQ(bar->geometry(), QRect(0, 520, 777, 17));  // where it was
  EXPECT_GE(changes->y(), bar->geometry().bottom());
  EXPECT_EQ(changes->geometry().bottom(), 557);
  EXPECT_FALSE(h.form->windowIcon().isNull());
  h.form->ShowCentred();
  const QRect screen = h.form->screen()->availableGeometry();
  EXPECT_LE(std::abs(h.form->geometry().center().x() - screen.center().x()), 2);
  EXPECT_LE(std::abs(h.form->geometry().center().y() - screen.center().y()), 2);
}

TEST_F(LayoutTest, SearchBoxStartsInBroadcastModeAndTheBarAtZero) {
  EXPECT_TRUE(h.Get<QRadioButton>("RadioButton1")->isChecked());
  EXPECT_FALSE(h.Get<QRadioButton>("RadioButton2")->isChecked());
  auto* bar = h.Get<QProgressBar>("ProgressBar1");
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 255);
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(LayoutTest, MemoIsReadOnlyWrapsAndScrollsVerticallyOnly) {
  auto* memo = h.Get<QPlainTextEdit>("Memo");
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->toPlainText(), "");  // one empty line
}

TEST_F(LayoutTest, TableHasItsColumnsRowsAndOptions) {
  auto* grid = h.Get<StringGridView>("StringGrid");
  EXPECT_EQ(grid->Grid().ColCount(), 10);
  EXPECT_EQ(grid->Grid().RowCount(), 2);
  EXPECT_EQ(grid->verticalHeader()->width(), 20);
  const int widths[] = {110, 110, 110, 100, 105, 110, 110, 110, 110};
  for (int c = 0; c < 9; ++c) EXPECT_EQ(grid->columnWidth(c), widths[c]) << "column " << c + 1;
  EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 20);
  EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
  EXPECT_EQ(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  // Ranges as designed, and Ctrl+click for single rows besides, for plans of many devices.
  EXPECT_EQ(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_FALSE(grid->horizontalHeader()->sectionsMovable());
  EXPECT_TRUE(grid->showGrid());
  for (int c = 1; c < 10; ++c) EXPECT_EQ(grid->Grid().CellText(c, 0), kHeadings[c]);
  EXPECT_EQ(grid->Grid().CellText(0, 0), "");
}

TEST_F(LayoutTest, TabGoesThroughThePanelInItsDesignedOrder) {
  const QStringList expected = {"Memo",  "IP1",   "IP2",   "IP3",   "IP4",       "Mask1",  "Mask2",
                                "Mask3", "Mask4", "GW1",   "GW2",   "GW3",       "GW4",    "Alter",
                                "MacS",  "SIP1",  "Edit6", "Edit7", "IPRefresh", "ExitFrm"};
  h.form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.form.get()));
  QStringList order;
  QWidget* w = h.Get("Memo");
  for (int i = 0; i < expected.size(); ++i) {
    order << w->objectName();
    w = w->nextInFocusChain();
    while (w && (!(w->focusPolicy() & Qt::TabFocus) || w->isHidden() || !w->isEnabled())) w = w->nextInFocusChain();
    if (!w) break;
  }
  EXPECT_EQ(order, expected);
}

struct Spoken {
  const char* control;  // object name: how the test finds it
  const char* name;     // what a screen reader says: what a sighted user reads there
};
DORIX_PRINTS_NAME(Spoken)

// Every control that takes focus or holds what the user reads, by the caption beside it or
// by its purpose; never the designer's name.
const Spoken kSpoken[] = {
    {"GroupBox", "Device configuration"},
    {"Panel1", "Network interfaces"},
    {"Memo", "Interface report"},
    {"Panel2", "Device settings"},
    {"IP1", "IP Address, part 1 of 4"},
    {"IP2", "IP Address, part 2 of 4"},
    {"IP3", "IP Address, part 3 of 4"},
    {"IP4", "IP Address, part 4 of 4"},
    {"Mask1", "Subnet Mask, part 1 of 4"},
    {"Mask2", "Subnet Mask, part 2 of 4"},
    {"Mask3", "Subnet Mask, part 3 of 4"},
    {"Mask4", "Subnet Mask, part 4 of 4"},
    {"GW1", "Gateway, part 1 of 4"},
    {"GW2", "Gateway, part 2 of 4"},
    {"GW3", "Gateway, part 3 of 4"},
    {"GW4", "Gateway, part 4 of 4"},
    {"MacS", "Mac Address"},
    {"SIP1", "Software IP"},
    {"Edit6", "Software Port"},
    {"Edit7", "Terminal ID"},
    {"Alter", "Alter"},
    {"IPRefresh", "Refresh"},
    {"BitBtn1", "STOP"},
    {"ExitFrm", "Exit"},
    {"StringGrid", "Devices"},
    {"GroupBox1", "Search"},
    {"RadioButton1", "Broadcast"},
    {"RadioButton2", "Specific IP Address"},
    {"Edit1", "Search address"},
    {"ProgressBar1", "Sweep progress"},
    {"Watch", "Watch"},
    {"WatchInterval", "Watch interval (s)"},
    // The note is read as its text.
    {"Label17",
     "PS:                                     IP 192.168.0.0 scan 192.168.0.1~192.168.0.255 IP "
     "192.168.0.66 only scan 192.168.0.66"},
};

TEST_F(LayoutTest, ScreenReadersHearWhatASightedUserReads) {
  for (const Spoken& c : kSpoken) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(h.Get(c.control));
    ASSERT_NE(a, nullptr) << c.control;
    EXPECT_EQ(a->text(QAccessible::Name), c.name) << c.control;
  }
}

TEST_F(LayoutTest, EachCaptionIsTiedToItsField) {
  const std::pair<const char*, const char*> buddies[] = {{"Label1", "IP1"},   {"Label2", "Mask1"}, {"Label3", "GW1"},
                                                         {"Label13", "MacS"}, {"Label14", "SIP1"}, {"Label15", "Edit6"},
                                                         {"Label16", "Edit7"}};
  for (const auto& [label, field] : buddies) {
    EXPECT_EQ(h.Get<QLabel>(label)->buddy(), h.Get(field)) << label;
    // Assistive technology sees the relation: the caption labels its field.
    const auto relations = QAccessible::queryAccessibleInterface(h.Get(field))->relations(QAccessible::Label);
    ASSERT_EQ(relations.size(), 1) << field;
    EXPECT_EQ(relations.front().first->object(), h.Get(label)) << field;
  }
}

TEST(LayoutCellsTest, TableCellsAndHeadingsAreReadAsTheyShow) {
  test::DevicesWindow w({test::Device(1, {10, 1, 2, 3})});
  auto* table = QAccessible::queryAccessibleInterface(w.h.Get("StringGrid"))->tableInterface();
  ASSERT_NE(table, nullptr);
  QAccessibleInterface* cell = table->cellAt(0, col::kAddress - 1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(QAccessible::Name), "10.1.2.3");
  EXPECT_EQ(table->columnDescription(col::kAddress - 1), "IP Address");
}

// Every address and mask is readable whole in the table with the system's font: the widest
// text of each column needs no more than the column's width, as the view itself measures it.
TEST(LayoutCellsTest, TheWidestTextOfEachColumnFitsItsColumn) {
  DeviceRecord r = test::Device(0xFF, {255, 255, 255, 255});
  r.mask = {255, 255, 255, 252};
  r.gateway = {255, 255, 255, 254};
  r.mac = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  r.terminalId = 65535;
  r.softwarePort = 65535;
  r.webPort = 65535;
  test::DevicesWindow w({r});
  auto* grid = w.h.Get<StringGridView>("StringGrid");
  for (const int c :
       {col::kTerminalId, col::kAddress, col::kMask, col::kGateway, col::kMac, col::kSoftwarePort, col::kWebPort}) {
    const QModelIndex index = grid->model()->index(0, c - 1);
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.font = grid->font();
    option.features |= QStyleOptionViewItem::HasDisplay;
    const int need = grid->itemDelegate()->sizeHint(option, index).width();
    EXPECT_LE(need, grid->columnWidth(c - 1)) << kHeadings[c] << ": " << index.data().toString().toStdString();
  }
}

}  // namespace
}  // namespace dorix
