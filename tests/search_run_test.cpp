// The window's search run, Refresh and STOP: the Search box read, the table, the progress bar, the
// boxes and the memo, driven without a window, a network or real waits. The search itself is
// tested on values in search_test.cpp.
#include <gtest/gtest.h>

#include <functional>

#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/Socket.h"
#include "protocol/Messages.h"
#include "session/SearchRun.h"
#include "table/DeviceTable.h"
#include "tests/Bytes.h"
#include "tests/Fakes.h"
#include "tests/Records.h"

namespace dorix {

using namespace dorix::literals;
namespace {

using test::FakeDialogs;
using test::FakeEndpoint;
using test::FakeView;
using test::FakeWaits;
using Log = std::vector<std::string>;

class SearchRunTest : public testing::Test, protected test::FakeForm {
 protected:
  SearchRunTest() { WriteHeadings(view.grid); }

  // A device answers every request sent while the endpoint is open.
  void DeviceAnswers(std::uint8_t mac) {
    // Setting onSend replaces the earlier handler, so a second call changes which device answers.
    // The record carries the default address of test::Device, not that of the host asked.
    endpoint.onSend = [this, mac](const std::string&) { store.HandleDatagram(test::Store({test::Device(mac)})); };
  }
  QStringList Macs() const {
    QStringList macs;
    for (const int r : view.grid.DeviceRows()) macs << view.grid.CellText(col::kMac, r);
    return macs;
  }

  SearchRun run{Context()};
};

TEST_F(SearchRunTest, EmptiesTheTableAndTheAddressFieldsButKeepsTheServerFields) {
  adapters.SetAddresses({"10.0.0.1"});
  DeviceAnswers(1);
  run.Run();
  // Three rows for one device: the heading, the device and an empty row at the end. A table
  // without devices therefore has two.
  ASSERT_EQ(view.grid.RowCount(), 3);
  for (Field f : {IpField(1), IpField(4), MaskField(2), GatewayField(3)}) view.SetText(f, "77");
  view.SetText(Field::Mac, "00 0E 0C 0A FF 01");
  view.SetText(Field::SoftwareIp, "10.9.9.9");
  view.SetText(Field::SoftwarePort, "6000");
  view.SetText(Field::TerminalId, "12");
  state.selectedMac = test::Mac("00 0E 0C 0A FF 01");
  endpoint.onSend = nullptr;  // nobody answers this time

  run.Run();
  EXPECT_EQ(view.grid.RowCount(), 2);
  EXPECT_EQ(view.grid.CellText(col::kMac, 1), "");
  EXPECT_EQ(view.grid.CellText(0, 1), "");
  for (Field f : {IpField(1), IpField(4), MaskField(2), GatewayField(3)}) EXPECT_EQ(view.Text(f), "0");
  EXPECT_EQ(view.Text(Field::Mac), "");
  EXPECT_FALSE(state.selectedMac);
  EXPECT_EQ(view.Text(Field::SoftwareIp), "10.9.9.9");
  EXPECT_EQ(view.Text(Field::SoftwarePort), "6000");
  EXPECT_EQ(view.Text(Field::TerminalId), "12");
  EXPECT_EQ(view.grid.CellText(col::kMac, 0), "MAC Address");  // headings stay
}

// The text would fail the address check, and a failed check clears the field. Finding it untouched
// shows that broadcast mode does not make the check at all.
TEST_F(SearchRunTest, BroadcastModeIgnoresTheTypedAddress) {
  adapters.SetAddresses({"10.0.0.1"});
  view.SetText(Field::SweepAddress, "not.an.address");
  run.Refresh();
  EXPECT_EQ(endpoint.log, test::OneWaitLog({"10.0.0.1"}, "broadcast :5051", 3));
  EXPECT_EQ(view.states, (std::vector<bool>{false}));  // never switched to searching
  EXPECT_EQ(view.Text(Field::SweepAddress), "not.an.address");
}

TEST_F(SearchRunTest, SingleHostIsSentTheRequestThreeTimesWithinItsWait) {
  adapters.SetAddresses({"10.0.0.1"});
  view.specific = true;
  view.SetText(Field::SweepAddress, "192.168.0.100");  // ends in "00", not ".0"
  run.Refresh();
  EXPECT_EQ(endpoint.log,
            (Log{"open 10.0.0.1", "send 192.168.0.100:5051 from 10.0.0.1", "send 192.168.0.100:5051 from 10.0.0.1",
                 "send 192.168.0.100:5051 from 10.0.0.1", "close"}));
  EXPECT_EQ(view.states, (std::vector<bool>{true, false}));
  EXPECT_FALSE(state.scanning);
}

// A typed network ending in ".0" is swept: its progress shows in the bar, the devices in the
// table, and the window stays searching until the sweep ends.
TEST_F(SearchRunTest, TypedNetworkIsSweptWithItsProgressAndRowsInTheWindow) {
  adapters.SetAddresses({"10.0.0.1", "10.0.1.1"});
  view.specific = true;
  view.SetText(Field::SweepAddress, "192.168.0.0");
  // Host 7 is a device; it answers each request.
  endpoint.onSend = [this](const std::string& line) {
    if (line.starts_with("send 192.168.0.7:")) store.HandleDatagram(test::Store({test::Device(7, {192, 168, 0, 7})}));
  };
  bool scanningDuringSweep = true;
  QStringList rowsDuringSweep;
  waits.onPump = [&](int pump) {
    scanningDuringSweep = scanningDuringSweep && state.scanning && view.searching;
    if (pump == 100) rowsDuringSweep = Macs();
  };
  run.Refresh();

  ASSERT_EQ(endpoint.log.size(), 1 + 2u * (255 + 254) + 1);
  EXPECT_EQ(endpoint.log[1], "send 192.168.0.1:5051 from 10.0.0.1");
  EXPECT_TRUE(scanningDuringSweep);
  EXPECT_EQ(rowsDuringSweep, QStringList{"00 0E 0C 0A FF 07"});  // listed as it answered
  EXPECT_EQ(Macs(), QStringList{"00 0E 0C 0A FF 07"});
  // 0, then 1 to 255, then back to 0: asking again does not move the bar.
  std::vector<int> expected{0};
  for (int p = 1; p <= 255; ++p) expected.push_back(p);
  expected.push_back(0);
  EXPECT_EQ(view.positions, expected);
  EXPECT_EQ(view.position, 0);
  EXPECT_EQ(view.states, (std::vector<bool>{true, false}));
  EXPECT_FALSE(state.scanning);
}

// STOP ends the sweep for every address at once: no address asks another host.
TEST_F(SearchRunTest, StopEndsTheSweepForEveryAddressAtOnce) {
  adapters.SetAddresses({"10.0.0.1", "10.0.1.1"});
  view.specific = true;
  view.SetText(Field::SweepAddress, "10.20.30.0");
  waits.onPump = [&](int pump) {
    if (pump == 10) run.Stop();  // the user clicks STOP during host 10
  };
  DeviceAnswers(5);
  run.Refresh();
  EXPECT_EQ(endpoint.log, test::SweepLog({"10.0.0.1", "10.0.1.1"}, "10.20.30.", 10));
  EXPECT_EQ(std::count(waits.sleeps.begin(), waits.sleeps.end(), 500), 1);
  EXPECT_EQ(Macs(), QStringList{"00 0E 0C 0A FF 05"});  // the table is built all the same
  EXPECT_EQ(view.states, (std::vector<bool>{true, false}));
}

TEST_F(SearchRunTest, FailedCheckShowsTheMessageSendsNothingAndRestoresTheWindow) {
  adapters.SetAddresses({"10.0.0.1"});
  DeviceAnswers(1);
  run.Run();  // a table from an earlier run
  endpoint.log.clear();
  view.specific = true;
  view.SetText(Field::SweepAddress, "1.2.3.256");
  bool searchingWhileShown = false;
  // Taken while the box is open: the window switches to searching before the address is checked,
  // and has to be switched back after the message. The earlier table survives because the check
  // comes before anything is emptied.
  dialogs.onShow = [&] { searchingWhileShown = view.searching && state.scanning; };

  run.Refresh();
  EXPECT_EQ(dialogs.messages, QStringList{"IP Address input Fail!"});
  EXPECT_TRUE(searchingWhileShown);
  EXPECT_EQ(view.Text(Field::SweepAddress), "");
  EXPECT_EQ(endpoint.log, Log{});
  EXPECT_FALSE(view.searching);
  EXPECT_FALSE(state.scanning);
  EXPECT_EQ(Macs(), QStringList{"00 0E 0C 0A FF 01"});
}

TEST_F(SearchRunTest, TextThatIsNoAddressGetsTheAddressMessageAndNothingIsSent) {
  adapters.SetAddresses({"10.0.0.1"});
  view.specific = true;
  // An empty part, five parts, and no number at all: the three refusals share one message, shown
  // once for each Refresh.
  for (const char* text : {"1..2.3", "1.2.3.4.5", "localhost"}) {
    view.SetText(Field::SweepAddress, text);
    run.Refresh();
    EXPECT_EQ(view.Text(Field::SweepAddress), "") << text;
  }
  EXPECT_EQ(dialogs.messages, QStringList(3, "IP Address input Fail!"));
  EXPECT_TRUE(dialogs.errors.isEmpty());
  EXPECT_EQ(endpoint.log, Log{});
  EXPECT_FALSE(view.searching);
  EXPECT_FALSE(state.scanning);
}

TEST_F(SearchRunTest, FourDigitPartReachesTheHostItSaysInDecimal) {
  adapters.SetAddresses({"10.0.0.1"});
  view.specific = true;
  view.SetText(Field::SweepAddress, "10.77.1.0100");
  run.Refresh();
  EXPECT_EQ(endpoint.log, (Log{"open 10.0.0.1", "send 10.77.1.100:5051 from 10.0.0.1",
                               "send 10.77.1.100:5051 from 10.0.0.1", "send 10.77.1.100:5051 from 10.0.0.1", "close"}));
}

TEST_F(SearchRunTest, FailedAddressIsSkippedTheOthersRunAndItIsNamedAfterwards) {
  adapters.SetAddresses({"10.0.0.1", "10.0.1.1", "10.0.2.1"});
  DeviceAnswers(1);
  // Sends are counted from 0. The address that failed is left out of the two later rounds as well,
  // while the other two get their full three.
  endpoint.failOnSend = 0;  // the first address's broadcast
  bool reportedAfterTheTable = false;
  dialogs.onShowError = [&] { reportedAfterTheTable = view.grid.RowCount() == 3; };
  run.Refresh();

  EXPECT_EQ(std::count(endpoint.log.begin(), endpoint.log.end(), "broadcast :5051 from 10.0.0.1"), 0);
  EXPECT_EQ(std::count(endpoint.log.begin(), endpoint.log.end(), "broadcast :5051 from 10.0.1.1"), 3);
  EXPECT_EQ(std::count(endpoint.log.begin(), endpoint.log.end(), "broadcast :5051 from 10.0.2.1"), 3);
  EXPECT_FALSE(endpoint.active);
  EXPECT_EQ(Macs(), QStringList{"00 0E 0C 0A FF 01"});  // what the passes collected is listed
  EXPECT_EQ(view.position, 0);
  ASSERT_EQ(dialogs.errors.size(), 1);
  EXPECT_TRUE(reportedAfterTheTable);
  EXPECT_EQ(dialogs.errors[0],
            "These local addresses were not searched:\n\n10.0.0.1: send failed\n\n"
            "The devices found from the other addresses are listed.");
  EXPECT_FALSE(view.searching);
}

// Computers from which no search can be made: the window says so in a box and on the line under
// the progress bar, sends nothing, and takes nothing for gone: the next search that can be made is
// compared with the last one that was.
TEST_F(SearchRunTest, NoAddressToSearchFromIsSaidAndTheLastSearchStaysTheOneComparedWith) {
  const struct {
    const char* name;
    std::function<void(test::FakeAdapterQuery&)> make;
    const char* box;
    const char* line;
  } cases[] = {
      {"no adapter", [](test::FakeAdapterQuery& a) { a.adapters.clear(); }, kNoAddressToSearchFrom,
       "Not searched: this computer has no IPv4 address to search from"},
      {"an adapter without a link",
       [](test::FakeAdapterQuery& a) {
         a.SetAddresses({"10.0.0.1"});
         a.adapters[0].carrier = false;
       },
       kNoAddressToSearchFrom, "Not searched: this computer has no IPv4 address to search from"},
      {"a point-to-point link only",
       [](test::FakeAdapterQuery& a) {
         a.SetAddresses({"10.0.0.1"});
         a.adapters[0].broadcast = false;
       },
       kNoAddressToBroadcastFrom, "Not searched: this computer has no IPv4 address to search from by broadcast"},
  };
  for (const auto& c : cases) {
    adapters.SetAddresses({"10.0.0.1"});
    DeviceAnswers(1);
    run.Refresh();
    ASSERT_EQ(Macs(), QStringList{"00 0E 0C 0A FF 01"}) << c.name;
    c.make(adapters);
    endpoint.log.clear();
    dialogs.errors.clear();
    run.Refresh();
    EXPECT_EQ(endpoint.log, Log{}) << c.name << ": sent something";
    ASSERT_FALSE(dialogs.errors.isEmpty()) << c.name;
    EXPECT_EQ(dialogs.errors.front(), QString::fromLatin1(c.box)) << c.name;
    EXPECT_EQ(view.changes, QString::fromLatin1(c.line)) << c.name;
    EXPECT_FALSE(view.searching) << c.name;
    adapters.SetAddresses({"10.0.0.1"});
    run.Refresh();
    EXPECT_EQ(view.changes, "Since the last search: no change") << c.name;
  }
}

TEST_F(SearchRunTest, PortTakenIsSaidOnceWhateverTheNumberOfAddresses) {
  adapters.SetAddresses({"10.0.0.1", "10.0.1.1"});
  // A taken port ends the search as a whole, so its message stands alone instead of in the list of
  // addresses not searched, and the table is built without devices.
  endpoint.failOpenWith = [] { throw PortInUseError(); };
  run.Run();
  EXPECT_EQ(dialogs.errors, QStringList{"Could not bind socket. Address and port are already in use."});
  EXPECT_EQ(view.grid.RowCount(), 2);
}

TEST_F(SearchRunTest, EachRunTakesTheInventoryAgainAndRewritesTheReportOnlyWhenItChanged) {
  adapters.SetAddresses({"10.0.0.1", "10.0.1.1"});
  run.Run();
  ASSERT_EQ(view.reports, 1);
  run.Run();
  EXPECT_EQ(view.reports, 1);  // unchanged: the memo is left as it is
  EXPECT_EQ(adapters.queries, 2);

  // The second adapter's address goes away and a third adapter is plugged in.
  adapters.SetAddresses({"10.0.0.1", "10.0.3.1"});
  endpoint.log.clear();
  run.Run();
  EXPECT_EQ(view.reports, 2);
  EXPECT_TRUE(view.report.contains("\tIP Address : 10.0.3.1"));
  EXPECT_FALSE(view.report.contains("\tIP Address : 10.0.1.1"));
  EXPECT_EQ(endpoint.log, test::OneWaitLog({"10.0.0.1", "10.0.3.1"}, "broadcast :5051", 3));
  EXPECT_EQ(dialogs.errors, QStringList{"These local addresses were not searched:\n\n"
                                        "10.0.1.1: no longer on this computer\n\n"
                                        "The devices found from the other addresses are listed."});
  // This run finds the same inventory as the one before it, so the lost address must not be
  // reported again.
  run.Run();
  EXPECT_EQ(dialogs.errors.size(), 1);  // named once
}

}  // namespace
}  // namespace dorix
