#include <gtest/gtest.h>

#include "session/Selection.h"
#include "table/DeviceTable.h"
#include "tests/Bytes.h"
#include "tests/Fakes.h"
#include "tests/Listing.h"
#include "tests/Records.h"

namespace dorix {
namespace {

class SelectionTest : public testing::Test {
 protected:
  SelectionTest() {
    WriteHeadings(view.grid);
    // Device 1 gets its own value in each field the panel shows, so a mix-up is noticed; device 2
    // keeps the defaults of test::Device, such as web port 80.
    DeviceRecord a = test::Device(1, {192, 168, 1, 20});
    a.mask = {255, 255, 0, 0};
    a.gateway = {192, 168, 1, 1};
    a.softwareIp = "192.168.1.5";
    a.softwarePort = 6000;
    a.terminalId = 17;
    a.webPort = 8080;
    test::List(state, view.grid, test::Listed({a, test::Device(2, {10, 0, 0, 2})}));
  }
  // Looks the row up anew at each call, so it follows both SetRow and changes made to
  // state.devices.
  const Device* Current() const { return state.DeviceAtRow(view.grid.Row()); }
  std::array<QString, 4> Group(FieldGroup group) const { return view.OctetTexts(group); }

  test::FakeView view;
  FormState state;
  test::FakeShell shell;
  test::FakeDialogs dialogs;
};

TEST_F(SelectionTest, ClickCopiesTheRowIntoThePanel) {
  view.grid.SetRow(1);
  SelectDevice(view, state);
  EXPECT_EQ(state.selectedMac, test::Mac("00 0E 0C 0A FF 01"));
  EXPECT_EQ(view.Text(Field::Mac), "00 0E 0C 0A FF 01");
  EXPECT_EQ(Group(FieldGroup::Address), (std::array<QString, 4>{"192", "168", "1", "20"}));
  EXPECT_EQ(Group(FieldGroup::Mask), (std::array<QString, 4>{"255", "255", "0", "0"}));
  EXPECT_EQ(Group(FieldGroup::Gateway), (std::array<QString, 4>{"192", "168", "1", "1"}));
  EXPECT_EQ(view.Text(Field::SoftwareIp), "192.168.1.5");
  EXPECT_EQ(view.Text(Field::SoftwarePort), "6000");
  EXPECT_EQ(view.Text(Field::TerminalId), "17");
}

TEST_F(SelectionTest, SecondRowReplacesEveryField) {
  view.grid.SetRow(1);
  SelectDevice(view, state);
  view.grid.SetRow(2);
  SelectDevice(view, state);
  EXPECT_EQ(state.selectedMac, test::Mac("00 0E 0C 0A FF 02"));
  EXPECT_EQ(Group(FieldGroup::Address), (std::array<QString, 4>{"10", "0", "0", "2"}));
  EXPECT_EQ(view.Text(Field::SoftwareIp), "10.0.0.200");
  EXPECT_EQ(view.Text(Field::TerminalId), "2");
}

TEST_F(SelectionTest, UnsetAddressAndGatewayGiveZeros) {
  // The record is changed after listing and the grid is not rewritten, so the zeros have to come
  // from the record in state, not from the cell texts.
  state.devices[0].record.address = {};
  state.devices[0].record.gateway = {};
  view.grid.SetRow(1);
  SelectDevice(view, state);
  EXPECT_EQ(Group(FieldGroup::Address), (std::array<QString, 4>{"0", "0", "0", "0"}));
  EXPECT_EQ(Group(FieldGroup::Gateway), (std::array<QString, 4>{"0", "0", "0", "0"}));
}

TEST_F(SelectionTest, TrailingEmptyRowChangesNothing) {
  view.grid.SetRow(1);
  SelectDevice(view, state);
  view.grid.SetRow(3);
  SelectDevice(view, state);
  OpenDevicePage(Current(), shell, dialogs);
  EXPECT_EQ(state.selectedMac, test::Mac("00 0E 0C 0A FF 01"));
  EXPECT_EQ(view.Text(IpField(1)), "192");
  EXPECT_TRUE(shell.urls.isEmpty());
}

TEST_F(SelectionTest, EmptyTableChangesAndOpensNothing) {
  test::List(state, view.grid, {});
  // What counts as a device is decided by state, not by cell text: with nothing listed, row 1 is
  // the empty row whatever it says.
  view.grid.SetCellText(col::kMac, 1, "00 0E 0C 0A FF 09");  // even a stray text in the last row
  view.grid.SetRow(1);
  SelectDevice(view, state);
  OpenDevicePage(Current(), shell, dialogs);
  EXPECT_FALSE(state.selectedMac);
  EXPECT_TRUE(shell.urls.isEmpty());
}

TEST_F(SelectionTest, DoubleClickOpensTheDevicesWebPage) {
  view.grid.SetRow(1);
  OpenDevicePage(Current(), shell, dialogs);
  view.grid.SetRow(2);
  OpenDevicePage(Current(), shell, dialogs);
  // The port is written out even when it is 80.
  EXPECT_EQ(shell.urls, (QStringList{"http://192.168.1.20:8080", "http://10.0.0.2:80"}));
  EXPECT_FALSE(state.selectedMac);  // a double click selects nothing by itself
}

// webPort is text so that it goes unchanged into the expected URL; the record gets it as a number.
// says is the end of the message, after its fixed opening words.
struct PageCase {
  const char* name;
  const char* address;
  const char* webPort;
  const char* says;  // "" when the page opens
};
DORIX_PRINTS_NAME(PageCase)

class DevicePageTest : public SelectionTest, public testing::WithParamInterface<PageCase> {};

// An answer can name any address: one that no device can have never reaches the browser.
TEST_P(DevicePageTest, OpensOnlyAnAddressADeviceCanHave) {
  const PageCase& c = GetParam();
  // The result of Read is dereferenced unchecked, so each case needs an address that it can parse.
  state.devices[0].record.address = *Ipv4Address::Read(c.address);
  state.devices[0].record.webPort = static_cast<std::uint16_t>(std::stoi(c.webPort));
  view.grid.SetRow(1);
  OpenDevicePage(Current(), shell, dialogs);
  if (std::string(c.says).empty()) {
    EXPECT_EQ(shell.urls, QStringList{QString("http://%1:%2").arg(c.address, c.webPort)});
    EXPECT_TRUE(dialogs.messages.isEmpty());
  } else {
    EXPECT_TRUE(shell.urls.isEmpty());
    EXPECT_EQ(dialogs.messages, QStringList{QString("The web page of this device cannot be opened: ") + c.says});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DevicePageTest,
    testing::Values(PageCase{"Device", "10.77.1.21", "80", ""},
                    PageCase{"Unspecified", "0.0.0.0", "80", "no device can have the address 0.0.0.0."},
                    PageCase{"Loopback", "127.0.0.1", "80", "no device can have the address 127.0.0.1."},
                    PageCase{"LoopbackElsewhere", "127.3.2.1", "8080", "no device can have the address 127.3.2.1."},
                    PageCase{"Multicast", "239.1.1.1", "80", "no device can have the address 239.1.1.1."},
                    PageCase{"Broadcast", "255.255.255.255", "80", "no device can have the address 255.255.255.255."},
                    PageCase{"WebPortZero", "10.77.1.21", "0", "its web port is 0."}),
    test::CaseName());

}  // namespace
}  // namespace dorix
