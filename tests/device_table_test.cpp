#include <gtest/gtest.h>

#include "platform/DeviceText.h"
#include "table/DeviceTable.h"
#include "table/ModelGrid.h"
#include "tests/Listing.h"
#include "tests/Records.h"

namespace dorix {
namespace {

using test::Device;
using test::Listed;
using test::Store;

// The records of one search as the table shows them.
class DeviceTableTest : public testing::Test {
 protected:
  DeviceTableTest() { WriteHeadings(grid); }

  void Show(const std::vector<DeviceRecord>& records) { ShowDevices(grid, Listed(records)); }
  // Bytes as the store holds them, read as a run's end reads them.
  void ShowBytes(const std::vector<std::uint8_t>& bytes) {
    // One origin for each whole record; the division drops a trailing part, so 812 bytes give one.
    const std::vector<AnswerOrigin> origins(bytes.size() / 512);
    ShowDevices(grid, ReadDevices(bytes, origins, {}, {}));
  }

  QStringList RowTexts(int row) const {
    QStringList t;
    for (int c = 0; c < grid.ColCount(); ++c) t << grid.CellText(c, row);
    return t;
  }
  // Skips the headings but keeps the closing empty row, which is why the expected lists end in "".
  QStringList MacColumn() const {
    QStringList macs;
    for (int r = 1; r < grid.RowCount(); ++r) macs << grid.CellText(col::kMac, r);
    return macs;
  }

  // Must stay above grid, which is built on it. Two rows are the smallest table: the headings and
  // one empty row.
  StringGridModel model{col::kCount, 2};
  ModelGrid grid{model};
};

TEST_F(DeviceTableTest, HeadingsAreTheNineColumnNames) {
  EXPECT_EQ(RowTexts(0), (QStringList{"", "Terminal ID", "Model Name", "IP Address", "Subnet mask", "Gateway",
                                      "MAC Address", "Software IP", "Software Port", "WEB Port"}));
}

// The values differ from each other, so two columns swapped by mistake would show.
TEST_F(DeviceTableTest, RowHoldsEveryFieldAsText) {
  DeviceRecord r;
  r.modelName = "DORIX-100";
  r.address = {192, 168, 0, 66};
  r.mask = {255, 255, 255, 0};
  r.gateway = {192, 168, 0, 1};
  r.mac = {0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01};
  r.webPort = 8080;
  r.softwarePort = 5051;
  r.softwareIp = "10.0.0.5";
  r.terminalId = 65535;
  Show({r});
  EXPECT_EQ(RowTexts(1), (QStringList{"1", "65535", "DORIX-100", "192.168.0.66", "255.255.255.0", "192.168.0.1",
                                      "00 0E 0C 0A FF 01", "10.0.0.5", "5051", "8080"}));
}

TEST_F(DeviceTableTest, ThreeDevicesAreNumberedInArrivalOrderAndAnEmptyRowFollows) {
  // Device's number becomes the last MAC byte. The order 3, 1, 2 would come out differently if the
  // rows were sorted.
  Show({Device(3), Device(1), Device(2)});
  ASSERT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(MacColumn(), (QStringList{"00 0E 0C 0A FF 03", "00 0E 0C 0A FF 01", "00 0E 0C 0A FF 02", ""}));
  EXPECT_EQ(grid.CellText(0, 1), "1");
  EXPECT_EQ(grid.CellText(0, 2), "2");
  EXPECT_EQ(grid.CellText(0, 3), "3");
  // The number column is empty too: the closing row is not counted as a fourth device.
  EXPECT_EQ(RowTexts(4), QStringList(col::kCount, QString()));
}

TEST_F(DeviceTableTest, RepeatedDeviceKeepsItsFirstRecordsValues) {
  // Both records carry the same MAC, which is what makes them one device; the later address is
  // dropped. Three rows are the headings, the device and the empty row.
  Show({Device(1, {10, 0, 0, 1}), Device(1, {10, 0, 0, 99})});
  ASSERT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.CellText(col::kAddress, 1), "10.0.0.1");
}

TEST_F(DeviceTableTest, DeviceAnsweringEveryPassIsListedOnce) {
  Show({Device(1), Device(2), Device(1), Device(2), Device(1)});
  EXPECT_EQ(MacColumn(), (QStringList{"00 0E 0C 0A FF 01", "00 0E 0C 0A FF 02", ""}));
}

// The next search's list takes the place of the last one: nothing of a longer list stays.
TEST_F(DeviceTableTest, ANewListReplacesEveryRowAndNote) {
  DeviceList three = Listed({Device(1), Device(2), Device(3)});
  three[0].notes.addressProblems << "marked";
  ShowDevices(grid, three);
  // Makes sure the mark was there at first; otherwise finding none after the second list would
  // prove nothing.
  ASSERT_TRUE(grid.Warning(col::kAddress, 1));
  // Device 2 moves from row 2 to row 1, so its old row must become empty and the numbering start
  // again at 1.
  Show({Device(2, {10, 0, 0, 50})});
  EXPECT_EQ(MacColumn(), (QStringList{"00 0E 0C 0A FF 02", ""}));
  EXPECT_EQ(grid.CellText(col::kAddress, 1), "10.0.0.50");
  EXPECT_EQ(grid.CellText(0, 1), "1");
  EXPECT_FALSE(grid.Warning(col::kAddress, 1));
  EXPECT_EQ(RowTexts(2), QStringList(col::kCount, QString()));
}

TEST_F(DeviceTableTest, AllZeroRecordGivesZeroTextsAndEmptyTexts) {
  ShowBytes(std::vector<std::uint8_t>(512, 0x00));
  EXPECT_EQ(RowTexts(1),
            (QStringList{"1", "0", "", "0.0.0.0", "0.0.0.0", "0.0.0.0", "00 00 00 00 00 00", "", "0", "0"}));
  EXPECT_EQ(grid.RowCount(), 3);
}

TEST_F(DeviceTableTest, NoRecordsLeaveHeadingsAndOneEmptyRow) {
  Show({});
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(RowTexts(1), QStringList(col::kCount, QString()));
}

TEST_F(DeviceTableTest, TrailingPartOfARecordIsNotRead) {
  auto bytes = Store({Device(1), Device(2)});
  // Leaves the second record 300 of its 512 bytes.
  bytes.resize(512 + 300);
  ShowBytes(bytes);
  EXPECT_EQ(MacColumn(), (QStringList{"00 0E 0C 0A FF 01", ""}));
}

TEST_F(DeviceTableTest, ModelNameOfFullWidthTakesNothingOfTheAddressAfterIt) {
  DeviceRecord r = Device(1);
  r.modelName = std::string(32, 'M');
  Show({r});
  EXPECT_EQ(grid.CellText(col::kModelName, 1), QString(32, 'M'));
}

TEST_F(DeviceTableTest, EightBitTextsComeBackAsTheSameBytes) {
  DeviceRecord r = Device(1);
  r.softwareIp = "serv\xE9ur-\xFF\x80\x01";
  r.modelName = "\xC4\xD6\xDC";
  Show({r});
  EXPECT_EQ(DeviceBytes(grid.CellText(col::kSoftwareIp, 1)), r.softwareIp);
  EXPECT_EQ(DeviceBytes(grid.CellText(col::kModelName, 1)), r.modelName);
  // The round trip alone would also pass with a wrong but reversible mapping; here the characters
  // themselves are checked.
  EXPECT_EQ(grid.CellText(col::kModelName, 1), QString::fromUtf8("ÄÖÜ"));
}

TEST_F(DeviceTableTest, SixteenBitFieldsAreUnsigned) {
  DeviceRecord r = Device(1);
  r.terminalId = 0;
  // Read as a signed number, 0xFFFF would show as -1.
  r.softwarePort = 0xFFFF;
  r.webPort = 0x0050;
  Show({r});
  EXPECT_EQ(grid.CellText(col::kTerminalId, 1), "0");
  EXPECT_EQ(grid.CellText(col::kSoftwarePort, 1), "65535");
  EXPECT_EQ(grid.CellText(col::kWebPort, 1), "80");
}

TEST_F(DeviceTableTest, TwoThousandDistinctDevicesGiveTwoThousandRows) {
  std::vector<DeviceRecord> records;
  for (int i = 0; i < 2000; ++i) {
    DeviceRecord r = Device(static_cast<std::uint8_t>(i & 0xFF));
    // Device takes a single byte, which repeats after 256 devices, so the index is spread over two
    // MAC bytes. The last one, 1999, is 0x07CF and gives "07 CF" in row 2000.
    r.mac = {0x00, 0x0E, 0x0C, 0x0A, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i & 0xFF)};
    records.push_back(r);
  }
  Show(records);
  ASSERT_EQ(grid.RowCount(), 2002);
  EXPECT_EQ(grid.CellText(0, 2000), "2000");
  EXPECT_EQ(grid.CellText(col::kMac, 2000), "00 0E 0C 0A 07 CF");
  EXPECT_EQ(grid.CellText(col::kMac, 2001), "");
}

TEST(DeviceTextTest, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const QString text = DeviceText(all);
  // One character for each byte, and the zero byte at the front does not end the text.
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(DeviceBytes(text), all);
}

TEST(DeviceTextTest, CharacterWithoutSingleByteFormHasNoBytes) {
  // Ω is in neither Latin-1 nor Windows-1252 (where € is, at 0x80).
  EXPECT_FALSE(DeviceBytes(QString::fromUtf8("10.0.0.1Ω")).has_value());
  // Empty text converts to empty bytes, which is a different result from the refusal above.
  EXPECT_EQ(DeviceBytes(QString()), std::string());
}

}  // namespace
}  // namespace dorix
