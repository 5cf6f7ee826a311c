// What the table offers beyond the search, on the offscreen platform: where each device
// answered and what is wrong with it, a free address, copy and export.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#ifndef _WIN32
#include <sys/mount.h>
#endif

#include "table/DeviceTable.h"
#include "table/view/StringGridView.h"
#include "tests/Bytes.h"
#include "tests/Records.h"
#include "tests/Wait.h"
#include "tests/WindowHarness.h"

namespace dorix {
namespace {

using test::Device;
using test::DevicesWindow;

DeviceRecord At(std::uint8_t mac, Ipv4Address address) {
  DeviceRecord r = Device(mac, address);
  r.gateway = Ipv4Address((address.Number() & 0xFFFFFF00u) | 254);
  return r;
}

// RFC 4180, as a spreadsheet reads it: quoted fields may hold the separator, quotes (doubled)
// and line ends.
std::vector<QStringList> ParseDelimited(const QString& text, QChar separator) {
  // One pass over the text with a single state, quoted. Outside quotes a separator ends the field
  // and a line end ends both field and row; inside quotes both are ordinary characters.
  std::vector<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      // The doubled quote has to be tested before the closing one, or the first of the pair would
      // end the field. The text "a""b" gives a"b.
      if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
        field += u'"';
        ++i;
      } else if (c == u'"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == separator) {
      row << field;
      field.clear();
    } else if (c == u'\r' || c == u'\n') {
      // CR LF counts as one line end; without the skip, the LF would add a row holding one empty
      // field.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      row << field;
      rows.push_back(row);
      row.clear();
      field.clear();
    } else {
      field += c;
    }
  }
  // A last line without a line end still counts as a row, while text that ends in a line end adds
  // no empty row after it.
  if (!field.isEmpty() || !row.isEmpty()) rows.push_back(row << field);
  return rows;
}

// The texts a copy or export of these rows should hold, with the headings from row 0 put first.
// Column 0 is left out, so grid column c is found at position c - 1 of a line; the tests subtract
// 1 from the col constants for this reason.
std::vector<QStringList> TableTexts(const StringGrid& grid, std::vector<int> rows) {
  rows.insert(rows.begin(), 0);
  std::vector<QStringList> texts;
  for (const int r : rows) {
    QStringList line;
    for (int c = 1; c < grid.ColCount(); ++c) line << grid.CellText(c, r);
    texts.push_back(line);
  }
  return texts;
}

class TableToolsTest : public testing::Test {
 protected:
  TableToolsTest() {
    // The first device carries what breaks a careless writer: the comma and quotes need quoting in
    // the CSV, the tab in softwareIp needs it in the copied text, and the byte E9 must come out as
    // é.
    DeviceRecord awkward = At(1, {10, 0, 0, 1});
    awkward.modelName = "DX, \"Pro\" caf\xE9";  // a comma, quotes and a Latin-1 byte
    awkward.softwareIp = "srv\tone";
    devices =
        std::make_unique<DevicesWindow>(std::vector<DeviceRecord>{awkward, At(2, {10, 0, 0, 2}), At(4, {10, 0, 0, 4})});
  }
  test::WindowHarness& H() { return devices->h; }
  StringGridView* Grid() { return H().Get<StringGridView>("StringGrid"); }
  QAction* Action(const char* name) { return H().form->findChild<QAction*>(name); }
  // Takes a grid row, so 2 is model row 1. The Left and Right keys that follow move within the row
  // and leave the row itself unchanged.
  void Select(int row) {
    Grid()->setCurrentIndex(Grid()->model()->index(row - 1, col::kAddress - 1));
    QTest::keyClick(Grid(), Qt::Key_Left);  // a keyboard move selects the device
    QTest::keyClick(Grid(), Qt::Key_Right);
  }

  // Made in the constructor's body, since the first record has to be filled in before the window
  // is built from it.
  std::unique_ptr<DevicesWindow> devices;
};

TEST_F(TableToolsTest, CopyGivesTheSelectedRowsWithTheHeadingsAsASpreadsheetReadsThem) {
  Grid()->selectAll();
  Action("CopyRows")->trigger();
  const auto pasted = ParseDelimited(QGuiApplication::clipboard()->text(), u'\t');
  EXPECT_EQ(pasted, TableTexts(Grid()->Grid(), {1, 2, 3}));
  EXPECT_EQ(pasted[1][col::kModelName - 1], QString::fromLatin1("DX, \"Pro\" caf\xE9"));

  // Drops the selection of all rows first, so that the second copy holds the headings and row 2
  // alone. It goes through Ctrl+C, where the first used the action directly.
  Grid()->clearSelection();
  Select(2);
  QTest::keyClick(Grid(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(ParseDelimited(QGuiApplication::clipboard()->text(), u'\t'), TableTexts(Grid()->Grid(), {2}));
}

TEST_F(TableToolsTest, ExportWritesTheWholeTableAsCsvThatParsesBackToItsTexts) {
  QTemporaryDir dir;
  const QString path = dir.filePath("devices.csv");
  // Stands for the path a user picks in the save dialog.
  H().dialogs->savePath = path;
  Action("ExportTable")->trigger();
  EXPECT_EQ(H().dialogs->suggestedNames, QStringList{"dorix-devices.csv"});
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));  // the byte-order mark: a spreadsheet reads UTF-8
  EXPECT_TRUE(bytes.contains("\r\n"));
  EXPECT_TRUE(bytes.contains("caf\xC3\xA9"));  // UTF-8
  // The three bytes of the mark are cut off before parsing, as they would otherwise become part of
  // the first heading and the comparison would fail.
  EXPECT_EQ(ParseDelimited(QString::fromUtf8(bytes.mid(3)), u','), TableTexts(Grid()->Grid(), {1, 2, 3}));
  EXPECT_TRUE(H().dialogs->errors.isEmpty());
}

TEST_F(TableToolsTest, ExportThatCannotBeWrittenSaysSoAndLeavesNoFile) {
  QTemporaryDir dir;
  // The parent folder does not exist, so the file cannot be created there.
  const QString path = dir.filePath("no-such-folder/devices.csv");
  H().dialogs->savePath = path;
  Action("ExportTable")->trigger();
  ASSERT_EQ(H().dialogs->errors.size(), 1);
  EXPECT_TRUE(H().dialogs->errors[0].startsWith("The table could not be saved to " + path + ": "))
      << H().dialogs->errors[0].toStdString();
  EXPECT_FALSE(QFile::exists(path));
  // The export must not create the missing folder, nor leave a temporary file beside it.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

#ifndef _WIN32
// A file system of 64 KiB of its own, in this test's private mount namespace, filled up.
TEST_F(TableToolsTest, ExportToAFullDiskSaysSoAndKeepsTheEarlierFile) {
  QTemporaryDir dir;
  // Mounting needs rights that an ordinary test run may lack; the test is then skipped, not
  // failed.
  if (::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no private file system can be mounted here: " << std::strerror(errno);
  }
  const QString path = dir.filePath("devices.csv");
  {
    // The earlier export is written while there is still room, and the block closes it before the
    // disk is filled.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the earlier export\r\n");
  }
  {
    QFile filler(dir.filePath("filler"));
    // Unbuffered, so that each write reaches the file system at once and its result shows when the
    // space has run out.
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    // Sixty-four blocks of 4096 bytes are 256 KiB, four times what the file system holds, so a
    // short or failed write ends the loop well before its limit.
    for (int i = 0; i < 64 && filler.write(block) == block.size(); ++i) {
    }
  }
  H().dialogs->savePath = path;
  Action("ExportTable")->trigger();
  ASSERT_EQ(H().dialogs->errors.size(), 1);
  EXPECT_EQ(H().dialogs->errors[0], "The table could not be saved to " + path + ": No space left on device.");
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "the earlier export\r\n");
  // Only the two files made above may remain: a half-written export under another name would show
  // up here.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            (QStringList{"devices.csv", "filler"}));
  ::umount(QFile::encodeName(dir.path()).constData());
}
#endif

// Texts any host on the network can send: a spreadsheet must take none of them for a formula.
TEST(TableSafetyTest, CopyAndExportNeutraliseFormulasAndControlCharacters) {
  // Each pair is what the device sends and what the file and the clipboard must hold. A text
  // starting with =, +, -, @, a tab or a carriage return gets an apostrophe in front. Control
  // characters other than the tab become U+FFFD, so "\rx" undergoes both changes, the one starting
  // with ESC only the second, and "fine" neither.
  const std::vector<std::pair<std::string, QString>> dangerous = {
      {"=HYPERLINK(\"http://x\",\"open\")", "'=HYPERLINK(\"http://x\",\"open\")"},
      {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
      {"@SUM(1+1)", "'@SUM(1+1)"},
      {"-2+3", "'-2+3"},
      {"\x1B[31mred\x81", "\uFFFD[31mred\uFFFD"},  // ESC, and a C1 code in Latin-1 and Windows-1252 alike
      {"\tx", "'\tx"},
      {"\rx", "'\uFFFDx"},
      {"fine", "fine"}};
  std::vector<DeviceRecord> records;
  for (std::size_t i = 0; i < dangerous.size(); ++i) {
    DeviceRecord r = At(static_cast<std::uint8_t>(i + 1), {10, 0, 0, static_cast<std::uint8_t>(i + 1)});
    r.modelName = dangerous[i].first;
    // The same text goes into two fields, to show that the protection is not tied to one column.
    r.softwareIp = dangerous[i].first;
    records.push_back(r);
  }
  DevicesWindow w(records);
  auto* grid = w.h.Get<StringGridView>("StringGrid");
  QTemporaryDir dir;
  w.h.dialogs->savePath = dir.filePath("devices.csv");
  w.h.form->findChild<QAction*>("ExportTable")->trigger();
  QFile file(*w.h.dialogs->savePath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto exported = ParseDelimited(QString::fromUtf8(file.readAll().mid(3)), u',');
  grid->selectAll();
  w.h.form->findChild<QAction*>("CopyRows")->trigger();
  const auto copied = ParseDelimited(QGuiApplication::clipboard()->text(), u'\t');
  // One row per device and one for the headings. A line end or quote that was written wrongly
  // would change this count, and the loop below indexes by it.
  ASSERT_EQ(exported.size(), dangerous.size() + 1);
  ASSERT_EQ(copied.size(), dangerous.size() + 1);
  for (std::size_t i = 0; i < dangerous.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    // The table shows what the device sent.
    EXPECT_EQ(grid->Grid().CellText(col::kModelName, row), QString::fromLatin1(dangerous[i].first.c_str()));
    // File and clipboard are held to the same expected texts, although their separators differ.
    for (const auto* read : {&exported, &copied}) {
      EXPECT_EQ((*read)[i + 1][col::kModelName - 1], dangerous[i].second) << i;
      EXPECT_EQ((*read)[i + 1][col::kSoftwareIp - 1], dangerous[i].second) << i;
    }
  }
}

// Closing the save dialog without a choice is not a failure, so no error may be shown.
TEST_F(TableToolsTest, CancelledExportWritesNothing) {
  Action("ExportTable")->trigger();  // no path chosen
  EXPECT_TRUE(H().dialogs->errors.isEmpty());
}

// Alter on the window: settings the table would mark are asked about first; No sends nothing
// and keeps what was typed.
TEST_F(TableToolsTest, AlterAsksAboutSettingsTheTableWouldMarkAndNoKeepsThePanel) {
  Select(2);
  H().Edit("IP4")->setText("255");  // the broadcast address of its /24
  QTest::mouseClick(H().Get<QPushButton>("Alter"), Qt::LeftButton);
  ASSERT_EQ(H().dialogs->questions.size(), 1);
  EXPECT_TRUE(H().dialogs->questions[0].startsWith("Its address is the broadcast address of"))
      << H().dialogs->questions[0].toStdString();
  EXPECT_TRUE(H().dialogs->messages.isEmpty());  // nothing sent, so nothing answered
  EXPECT_EQ(H().Edit("IP4")->text(), "255");
  // The last byte is the number given to the device, 2, so the panel still belongs to the selected
  // device.
  EXPECT_EQ(H().Edit("MacS")->text(), "00 0E 0C 0A FF 02");
}

// After a change the panel still shows the device, but its row is from before the change.
TEST_F(TableToolsTest, AlterAfterAChangeSaysTheTableIsFromBeforeIt) {
  Select(2);
  // Nothing answers in this test, so the first click ends in the no-answer message. The second
  // click must give the message about the outdated table instead of a second no-answer, and the
  // list below fixes that order.
  QTest::mouseClick(H().Get<QPushButton>("Alter"), Qt::LeftButton);
  QTest::mouseClick(H().Get<QPushButton>("Alter"), Qt::LeftButton);
  EXPECT_EQ(H().dialogs->messages,
            (QStringList{"No device answered the change. It may not have been applied: search again to check.",
                         "The table is from before the change: search again (Refresh) once the device has restarted, "
                         "then select it in the table."}));
}

TEST_F(TableToolsTest, FreeAddressSkipsTheComputerAndTheListedDevices) {
  Select(3);
  Action("FillFreeAddress")->trigger();
  // 10.0.0.1, .2 and .4 are devices, .9 is the computer: .3 is the lowest free host.
  QStringList panel;
  for (const char* f : {"IP1", "IP2", "IP3", "IP4", "Mask1", "Mask2", "Mask3", "Mask4", "GW1", "GW2", "GW3", "GW4"}) {
    panel << H().Edit(f)->text();
  }
  EXPECT_EQ(panel, (QStringList{"10", "0", "0", "3", "255", "255", "255", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(H().Edit("MacS")->text(), "00 0E 0C 0A FF 04");
  EXPECT_EQ(H().Edit("SIP1")->text(), "10.0.0.200");  // the rest as the device has it
}

// Notes on the rows: where each device answered, and what is wrong.
TEST(DeviceNotesWindowTest, DevicesOutsideTheirNetworkOrSharingAnAddressAreMarkedWithWhyAndWhatToDo) {
  DeviceRecord outside = At(1, {192, 168, 0, 66});
  DeviceRecord twinA = At(2, {10, 0, 0, 7});
  DeviceRecord twinB = At(3, {10, 0, 0, 7});
  DevicesWindow w({outside, twinA, twinB, At(4, {10, 0, 0, 8})});
  const StringGrid& grid = w.h.Get<StringGridView>("StringGrid")->Grid();
  const QString answered = "Answered on eth0 (10.0.0.9/24)";
  EXPECT_EQ(grid.Note(col::kModelName, 1), answered);
  EXPECT_TRUE(grid.Warning(col::kAddress, 1));
  // The warning comes first and the line saying where the device answered follows it; a cell
  // without a warning has that line alone.
  EXPECT_EQ(grid.Note(col::kAddress, 1),
            "Outside 10.0.0.0/24, the network of eth0: its web page cannot open from this computer. Give it an "
            "address in 10.0.0.0/24.\n" +
                answered);
  EXPECT_TRUE(grid.Warning(col::kAddress, 2));
  EXPECT_EQ(grid.Note(col::kAddress, 2), "Row 3 has the same address.\n" + answered);
  // The twins name each other's row, so each note leads to the other device.
  EXPECT_EQ(grid.Note(col::kAddress, 3), "Row 2 has the same address.\n" + answered);
  EXPECT_FALSE(grid.Warning(col::kAddress, 4));
  EXPECT_EQ(grid.Note(col::kAddress, 4), answered);

  // A screen reader hears the same as the tooltip says.
  auto* table = QAccessible::queryAccessibleInterface(w.h.Get("StringGrid"))->tableInterface();
  ASSERT_NE(table, nullptr);
  // The accessible table and the model both count from 0 without the headings, so grid row 1 is
  // their row 0.
  EXPECT_EQ(table->cellAt(0, col::kAddress - 1)->text(QAccessible::Description), grid.Note(col::kAddress, 1));
  EXPECT_EQ(w.h.Get<StringGridView>("StringGrid")->model()->index(0, col::kAddress - 1).data(Qt::ToolTipRole),
            grid.Note(col::kAddress, 1));
}

// One MAC with two addresses must stay as two rows, not be merged into one: RowCount is 3 with the
// heading. The mark belongs on the MAC column here, and the note in row 1 names the address of the
// other row.
TEST(DeviceNotesWindowTest, MacAnsweringFromTwoAddressesIsMarked) {
  DevicesWindow w({At(5, {10, 0, 0, 5}), At(5, {10, 0, 0, 55})});
  const StringGrid& grid = w.h.Get<StringGridView>("StringGrid")->Grid();
  ASSERT_EQ(grid.RowCount(), 3);
  EXPECT_TRUE(grid.Warning(col::kMac, 1));
  EXPECT_TRUE(
      grid.Note(col::kMac, 1)
          .startsWith(
              "This MAC address also answered from 10.0.0.55: an address change names the MAC, so it would reach both "
              "devices."));
}

}  // namespace
}  // namespace dorix
