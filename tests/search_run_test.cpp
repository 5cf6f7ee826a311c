// The search run, Refresh and STOP, driven without a window, a network or real waits.
#include <gtest/gtest.h>

#include "discovery/DeviceTable.h"
#include "discovery/SearchRun.h"
#include "platform/Errors.h"
#include "protocol/Messages.h"
#include "tests/Bytes.h"
#include "tests/Fakes.h"
#include "tests/Records.h"

namespace dorix {
namespace {

using test::FakeDialogs;
using test::FakeEndpoint;
using test::FakeView;
using test::FakeWaits;
using Log = std::vector<std::string>;

class SearchRunTest : public testing::Test {
 protected:
  SearchRunTest() { WriteHeadings(view.grid); }

  // A device answers every request sent while the endpoint is open.
  void DeviceAnswers(std::uint8_t mac) {
    endpoint.onSend = [this, mac](const std::string&) { store.IdUDPServerUDPRead(test::Store({test::Device(mac)})); };
  }
  QStringList Macs() const {
    QStringList macs;
    for (int r = 1; r < view.grid.RowCount() - 1; ++r) macs << view.grid.Cells(col::kMac, r);
    return macs;
  }

  FakeView view;
  FormState state;
  ReplyStore store;
  FakeEndpoint endpoint;
  FakeWaits waits;
  FakeDialogs dialogs;
  SearchRun run{{view, state, store, endpoint, waits, dialogs}};
};

TEST_F(SearchRunTest, BroadcastsOncePerUsableAddressEachFromItsOwnAddress) {
  state.LocalIPs = {"0.0.0.0", "10.0.0.1", "10.0.1.1"};
  endpoint.active = true;  // still open from window creation
  run.SearchDORIX();
  EXPECT_EQ(endpoint.log, (Log{"close",
                               "open 10.0.0.1", "broadcast :5051 from 10.0.0.1", "close",
                               "open 10.0.1.1", "broadcast :5051 from 10.0.1.1", "close"}));
  EXPECT_EQ(waits.sleeps, (std::vector<int>{500, 500}));
  const auto request = SearchRequest();
  EXPECT_EQ(endpoint.payloads.at(0), std::vector<std::uint8_t>(request.begin(), request.end()));
}

TEST_F(SearchRunTest, SecondRunSendsInListOrderToo) {
  state.LocalIPs = {"10.0.0.1", "10.0.1.1"};
  run.SearchDORIX();
  endpoint.log.clear();
  run.SearchDORIX();
  EXPECT_EQ(endpoint.log, (Log{"open 10.0.0.1", "broadcast :5051 from 10.0.0.1", "close",
                               "open 10.0.1.1", "broadcast :5051 from 10.0.1.1", "close"}));
}

TEST_F(SearchRunTest, ListsTheDevicesOfEveryPassOnce) {
  state.LocalIPs = {"10.0.0.1", "10.0.1.1"};
  int sends = 0;
  endpoint.onSend = [&](const std::string&) {
    // The first address reaches devices 1 and 2, the second 2 and 3.
    const std::uint8_t first = sends++ == 0 ? 1 : 2;
    store.IdUDPServerUDPRead(test::Store({test::Device(first), test::Device(first + 1)}));
  };
  run.SearchDORIX();
  EXPECT_EQ(Macs(), (QStringList{"00 0E 0C 0A FF 01", "00 0E 0C 0A FF 02", "00 0E 0C 0A FF 03"}));
}

TEST_F(SearchRunTest, EmptiesTheTableAndTheAddressFieldsButKeepsTheServerFields) {
  state.LocalIPs = {"10.0.0.1"};
  DeviceAnswers(1);
  run.SearchDORIX();
  ASSERT_EQ(view.grid.RowCount(), 3);
  for (Field f : {Field::IP1, Field::IP4, Field::Mask2, Field::GW3}) view.SetText(f, "77");
  view.SetText(Field::MacS, "00 0E 0C 0A FF 01");
  view.SetText(Field::SIP1, "10.9.9.9");
  view.SetText(Field::Edit6, "6000");
  view.SetText(Field::Edit7, "12");
  state.SelectedMac = "00 0E 0C 0A FF 01";
  endpoint.onSend = nullptr;  // nobody answers this time

  run.SearchDORIX();
  EXPECT_EQ(view.grid.RowCount(), 2);
  EXPECT_EQ(view.grid.Cells(col::kMac, 1), "");
  EXPECT_EQ(view.grid.Cells(0, 1), "");
  for (Field f : {Field::IP1, Field::IP4, Field::Mask2, Field::GW3}) EXPECT_EQ(view.Text(f), "0");
  EXPECT_EQ(view.Text(Field::MacS), "");
  EXPECT_EQ(state.SelectedMac, "");
  EXPECT_EQ(view.Text(Field::SIP1), "10.9.9.9");
  EXPECT_EQ(view.Text(Field::Edit6), "6000");
  EXPECT_EQ(view.Text(Field::Edit7), "12");
  EXPECT_EQ(view.grid.Cells(col::kMac, 0), "MAC Address");  // headings stay
}

TEST_F(SearchRunTest, WithoutUsableAddressNothingIsSentOrWaitedFor) {
  state.LocalIPs = {"0.0.0.0"};
  run.SearchDORIX();
  EXPECT_EQ(endpoint.log, Log{});
  EXPECT_TRUE(waits.sleeps.empty());
  EXPECT_EQ(view.grid.RowCount(), 2);
}

TEST_F(SearchRunTest, BroadcastModeIgnoresTheTypedAddress) {
  state.LocalIPs = {"10.0.0.1"};
  view.SetText(Field::Edit1, "not.an.address");
  run.IPRefreshClick();
  EXPECT_EQ(endpoint.log, (Log{"open 10.0.0.1", "broadcast :5051 from 10.0.0.1", "close"}));
  EXPECT_EQ(view.states, (std::vector<bool>{false}));  // never switched to searching
  EXPECT_EQ(view.Text(Field::Edit1), "not.an.address");
}

TEST_F(SearchRunTest, SingleHostIsSentTheRequestOnce) {
  state.LocalIPs = {"10.0.0.1"};
  view.specific = true;
  view.SetText(Field::Edit1, "192.168.0.100");  // ends in "00", not ".0"
  run.IPRefreshClick();
  EXPECT_EQ(endpoint.log, (Log{"open 10.0.0.1", "send 192.168.0.100:5051 from 10.0.0.1", "close"}));
  EXPECT_EQ(view.states, (std::vector<bool>{true, false}));
  EXPECT_FALSE(state.Scanning);
}

TEST_F(SearchRunTest, SweepSendsToHosts1To255AndMovesTheProgressBar) {
  state.LocalIPs = {"10.0.0.1", "10.0.1.1"};
  view.specific = true;
  view.SetText(Field::Edit1, "192.168.0.0");
  bool scanningDuringSweep = true;
  waits.onPump = [&](int) { scanningDuringSweep = scanningDuringSweep && state.Scanning; };
  run.IPRefreshClick();

  ASSERT_EQ(endpoint.log.size(), 2u * (255 + 2));
  EXPECT_EQ(endpoint.log[1], "send 192.168.0.1:5051 from 10.0.0.1");
  EXPECT_EQ(endpoint.log[255], "send 192.168.0.255:5051 from 10.0.0.1");
  EXPECT_EQ(endpoint.log[257], "open 10.0.1.1");
  EXPECT_EQ(waits.pumps, 2 * 255);
  EXPECT_EQ(std::count(waits.sleeps.begin(), waits.sleeps.end(), 100), 2 * 255);
  EXPECT_EQ(std::count(waits.sleeps.begin(), waits.sleeps.end(), 500), 2);
  EXPECT_TRUE(scanningDuringSweep);
  // 0, then 1 to 255, twice, then back to 0.
  std::vector<int> expected;
  for (int pass = 0; pass < 2; ++pass) {
    expected.push_back(0);
    for (int p = 1; p <= 255; ++p) expected.push_back(p);
  }
  expected.push_back(0);
  EXPECT_EQ(view.positions, expected);
  EXPECT_EQ(view.position, 0);
}

TEST_F(SearchRunTest, StopEndsTheSweepAndLaterAddressesSendToHost1Only) {
  state.LocalIPs = {"10.0.0.1", "10.0.1.1"};
  view.specific = true;
  view.SetText(Field::Edit1, "10.20.30.0");
  waits.onPump = [&](int pump) {
    if (pump == 10) run.BitBtn1Click();  // the user clicks STOP during host 10
  };
  DeviceAnswers(5);
  run.IPRefreshClick();
  EXPECT_EQ(endpoint.log, (Log{"open 10.0.0.1",
                               "send 10.20.30.1:5051 from 10.0.0.1", "send 10.20.30.2:5051 from 10.0.0.1",
                               "send 10.20.30.3:5051 from 10.0.0.1", "send 10.20.30.4:5051 from 10.0.0.1",
                               "send 10.20.30.5:5051 from 10.0.0.1", "send 10.20.30.6:5051 from 10.0.0.1",
                               "send 10.20.30.7:5051 from 10.0.0.1", "send 10.20.30.8:5051 from 10.0.0.1",
                               "send 10.20.30.9:5051 from 10.0.0.1", "send 10.20.30.10:5051 from 10.0.0.1",
                               "close",
                               "open 10.0.1.1", "send 10.20.30.1:5051 from 10.0.1.1", "close"}));
  EXPECT_EQ(Macs(), QStringList{"00 0E 0C 0A FF 05"});  // the table is built all the same
  EXPECT_EQ(view.states, (std::vector<bool>{true, false}));
}

struct CheckCase {
  const char* name;
  const char* text;
  enum { Passes, Fails, ConversionError } outcome;
  const char* error = "";
};
DORIX_PRINTS_NAME(CheckCase)

class AddressCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(AddressCheckTest, JudgesTheTypedAddress) {
  const CheckCase& c = GetParam();
  switch (c.outcome) {
    case CheckCase::Passes:
      EXPECT_TRUE(SearchAddressValid(c.text));
      break;
    case CheckCase::Fails:
      EXPECT_FALSE(SearchAddressValid(c.text));
      break;
    case CheckCase::ConversionError:
      try {
        SearchAddressValid(c.text);
        FAIL() << "no conversion error";
      } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AddressCheckTest,
    testing::Values(CheckCase{"Host", "192.168.0.66", CheckCase::Passes},
                    CheckCase{"SweepBase", "192.168.0.0", CheckCase::Passes},
                    CheckCase{"LeadingZeros", "010.001.0.1", CheckCase::Passes},
                    CheckCase{"ThreeParts", "1.2.3", CheckCase::Fails},
                    CheckCase{"TrailingDot", "1.2.3.", CheckCase::Fails},
                    CheckCase{"LastPartTooLarge", "1.2.3.256", CheckCase::Fails},
                    CheckCase{"FirstPartTooLarge", "256.1.1.1", CheckCase::Fails},
                    CheckCase{"NegativePart", "1.-2.3.4", CheckCase::Fails},
                    CheckCase{"Empty", "", CheckCase::Fails},
                    CheckCase{"NoDot", "19216801", CheckCase::Fails},
                    CheckCase{"EmptyPart", "1..2.3", CheckCase::ConversionError, "'' is not a valid integer value"},
                    CheckCase{"FiveParts", "1.2.3.4.5", CheckCase::ConversionError,
                              "'4.5' is not a valid integer value"},
                    CheckCase{"PastedLetters", "10.0.a.1", CheckCase::ConversionError,
                              "'a' is not a valid integer value"}),
    test::CaseName());

TEST_F(SearchRunTest, FailedCheckShowsTheMessageSendsNothingAndRestoresTheWindow) {
  state.LocalIPs = {"10.0.0.1"};
  view.specific = true;
  view.SetText(Field::Edit1, "1.2.3.256");
  DeviceAnswers(1);
  run.SearchDORIX();  // a table from an earlier run
  endpoint.log.clear();
  bool searchingWhileShown = false;
  dialogs.onShow = [&] { searchingWhileShown = view.searching && state.Scanning; };

  run.IPRefreshClick();
  EXPECT_EQ(dialogs.messages, QStringList{"IP Address input Fail!"});
  EXPECT_TRUE(searchingWhileShown);
  EXPECT_EQ(view.Text(Field::Edit1), "");
  EXPECT_EQ(endpoint.log, Log{});
  EXPECT_FALSE(view.searching);
  EXPECT_FALSE(state.Scanning);
  EXPECT_EQ(Macs(), QStringList{"00 0E 0C 0A FF 01"});
}

TEST_F(SearchRunTest, ConversionErrorRestoresTheWindowAndKeepsTheText) {
  state.LocalIPs = {"10.0.0.1"};
  view.specific = true;
  view.SetText(Field::Edit1, "1..2.3");
  EXPECT_THROW(run.IPRefreshClick(), EConvertError);
  EXPECT_EQ(view.Text(Field::Edit1), "1..2.3");
  EXPECT_EQ(endpoint.log, Log{});
  EXPECT_FALSE(view.searching);
  EXPECT_FALSE(state.Scanning);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(SearchRunTest, EndpointErrorEndsTheRunWithoutBuildingTheTable) {
  state.LocalIPs = {"10.0.0.1", "10.0.1.1"};
  view.specific = true;
  view.SetText(Field::Edit1, "10.20.30.0");
  DeviceAnswers(1);
  endpoint.failOnSend = 3;
  EXPECT_THROW(run.IPRefreshClick(), std::runtime_error);
  EXPECT_EQ(endpoint.log.back(), "send 10.20.30.3:5051 from 10.0.0.1");
  EXPECT_TRUE(endpoint.active);       // the error came after the open
  EXPECT_EQ(view.position, 4);        // the bar keeps its place
  EXPECT_EQ(view.grid.RowCount(), 2);  // no table from a broken run
  EXPECT_FALSE(view.searching);
}

TEST_F(SearchRunTest, RecordsOfAnEarlierRunAreForgotten) {
  state.LocalIPs = {"10.0.0.1"};
  DeviceAnswers(1);
  run.SearchDORIX();
  DeviceAnswers(2);
  run.SearchDORIX();
  EXPECT_EQ(Macs(), QStringList{"00 0E 0C 0A FF 02"});
}

}  // namespace
}  // namespace dorix
