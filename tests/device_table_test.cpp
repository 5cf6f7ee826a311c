#include <gtest/gtest.h>

#include "table/DeviceTable.h"
#include "platform/DeviceText.h"
#include "table/ModelGrid.h"
#include "tests/Records.h"

namespace dorix {
namespace {

using test::Device;
using test::Store;

class AppendDeviceRowsTest : public testing::Test {
 protected:
  AppendDeviceRowsTest() { WriteHeadings(grid); }

  QStringList RowTexts(int row) const {
    QStringList t;
    for (int c = 0; c < grid.ColCount(); ++c) t << grid.CellText(c, row);
    return t;
  }
  QStringList MacColumn() const {
    QStringList macs;
    for (int r = 1; r < grid.RowCount(); ++r) macs << grid.CellText(col::kMac, r);
    return macs;
  }

  StringGridModel model{col::kCount, 2};
  ModelGrid grid{model};
};

TEST_F(AppendDeviceRowsTest, HeadingsAreTheNineColumnNames) {
  EXPECT_EQ(RowTexts(0), (QStringList{"", "Terminal ID", "Model Name", "IP Address", "Subnet mask", "Gateway",
                                      "MAC Address", "Software IP", "Software Port", "WEB Port"}));
}

TEST_F(AppendDeviceRowsTest, RowHoldsEveryFieldAsText) {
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
  AppendDeviceRows(grid, Store({r}));
  EXPECT_EQ(RowTexts(1), (QStringList{"1", "65535", "DORIX-100", "192.168.0.66", "255.255.255.0", "192.168.0.1",
                                      "00 0E 0C 0A FF 01", "10.0.0.5", "5051", "8080"}));
}

TEST_F(AppendDeviceRowsTest, ThreeDevicesAreNumberedInArrivalOrderAndAnEmptyRowFollows) {
  AppendDeviceRows(grid, Store({Device(3), Device(1), Device(2)}));
  ASSERT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(MacColumn(), (QStringList{"00 0E 0C 0A FF 03", "00 0E 0C 0A FF 01", "00 0E 0C 0A FF 02", ""}));
  EXPECT_EQ(grid.CellText(0, 1), "1");
  EXPECT_EQ(grid.CellText(0, 2), "2");
  EXPECT_EQ(grid.CellText(0, 3), "3");
  EXPECT_EQ(RowTexts(4), QStringList(col::kCount, QString()));
}

TEST_F(AppendDeviceRowsTest, RepeatedDeviceKeepsItsFirstRecordsValues) {
  AppendDeviceRows(grid, Store({Device(1, {10, 0, 0, 1}), Device(1, {10, 0, 0, 99})}));
  ASSERT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.CellText(col::kAddress, 1), "10.0.0.1");
}

TEST_F(AppendDeviceRowsTest, DeviceAnsweringEveryPassIsListedOnce) {
  AppendDeviceRows(grid, Store({Device(1), Device(2), Device(1), Device(2), Device(1)}));
  EXPECT_EQ(MacColumn(), (QStringList{"00 0E 0C 0A FF 01", "00 0E 0C 0A FF 02", ""}));
}

TEST_F(AppendDeviceRowsTest, DeviceAlreadyInTheTableIsNotAddedAgain) {
  AppendDeviceRows(grid, Store({Device(1)}));
  AppendDeviceRows(grid, Store({Device(1, {10, 0, 0, 50}), Device(2)}));
  EXPECT_EQ(MacColumn(), (QStringList{"00 0E 0C 0A FF 01", "00 0E 0C 0A FF 02", ""}));
  EXPECT_EQ(grid.CellText(col::kAddress, 1), "10.0.0.1");
  EXPECT_EQ(grid.CellText(0, 2), "2");
}

TEST_F(AppendDeviceRowsTest, AllZeroRecordGivesZeroTextsAndEmptyTexts) {
  AppendDeviceRows(grid, std::vector<std::uint8_t>(512, 0x00));
  EXPECT_EQ(RowTexts(1), (QStringList{"1", "0", "", "0.0.0.0", "0.0.0.0", "0.0.0.0", "00 00 00 00 00 00", "",
                                      "0", "0"}));
  EXPECT_EQ(grid.RowCount(), 3);
}

TEST_F(AppendDeviceRowsTest, NoRecordsLeaveHeadingsAndOneEmptyRow) {
  AppendDeviceRows(grid, {});
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(RowTexts(1), QStringList(col::kCount, QString()));
}

TEST_F(AppendDeviceRowsTest, TrailingPartOfARecordIsNotRead) {
  auto bytes = Store({Device(1), Device(2)});
  bytes.resize(512 + 300);
  AppendDeviceRows(grid, bytes);
  EXPECT_EQ(MacColumn(), (QStringList{"00 0E 0C 0A FF 01", ""}));
}

TEST_F(AppendDeviceRowsTest, ModelNameOfFullWidthTakesNothingOfTheAddressAfterIt) {
  DeviceRecord r = Device(1);
  r.modelName = std::string(32, 'M');
  AppendDeviceRows(grid, Store({r}));
  EXPECT_EQ(grid.CellText(col::kModelName, 1), QString(32, 'M'));
}

TEST_F(AppendDeviceRowsTest, EightBitTextsComeBackAsTheSameBytes) {
  DeviceRecord r = Device(1);
  r.softwareIp = "serv\xE9ur-\xFF\x80\x01";
  r.modelName = "\xC4\xD6\xDC";
  AppendDeviceRows(grid, Store({r}));
  EXPECT_EQ(DeviceBytes(grid.CellText(col::kSoftwareIp, 1)), r.softwareIp);
  EXPECT_EQ(DeviceBytes(grid.CellText(col::kModelName, 1)), r.modelName);
  EXPECT_EQ(grid.CellText(col::kModelName, 1), QString::fromUtf8("ÄÖÜ"));
}

TEST_F(AppendDeviceRowsTest, SixteenBitFieldsAreUnsigned) {
  DeviceRecord r = Device(1);
  r.terminalId = 0;
  r.softwarePort = 0xFFFF;
  r.webPort = 0x0050;
  AppendDeviceRows(grid, Store({r}));
  EXPECT_EQ(grid.CellText(col::kTerminalId, 1), "0");
  EXPECT_EQ(grid.CellText(col::kSoftwarePort, 1), "65535");
  EXPECT_EQ(grid.CellText(col::kWebPort, 1), "80");
}

TEST_F(AppendDeviceRowsTest, TwoThousandDistinctDevicesGiveTwoThousandRows) {
  std::vector<DeviceRecord> records;
  for (int i = 0; i < 2000; ++i) {
    DeviceRecord r = Device(static_cast<std::uint8_t>(i & 0xFF));
    r.mac[4] = static_cast<std::uint8_t>(i >> 8);
    records.push_back(r);
  }
  AppendDeviceRows(grid, Store(records));
  ASSERT_EQ(grid.RowCount(), 2002);
  EXPECT_EQ(grid.CellText(0, 2000), "2000");
  EXPECT_EQ(grid.CellText(col::kMac, 2000), "00 0E 0C 0A 07 CF");
  EXPECT_EQ(grid.CellText(col::kMac, 2001), "");
}

TEST(DeviceTextTest, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const QString text = DeviceText(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(DeviceBytes(text), all);
}

TEST(DeviceTextTest, CharacterWithoutSingleByteFormHasNoBytes) {
  // Ω is in neither Latin-1 nor Windows-1252 (where € is, at 0x80).
  EXPECT_FALSE(DeviceBytes(QString::fromUtf8("10.0.0.1Ω")).has_value());
  EXPECT_EQ(DeviceBytes(QString()), std::string());
}

}  // namespace
}  // namespace dorix
