// The search on values: a query in, the devices and what could not be searched out, driven
// without a window, a network or real waits.
#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/Socket.h"
#include "protocol/Messages.h"
#include "search/Search.h"
#include "tests/Bytes.h"
#include "tests/Fakes.h"
#include "tests/Records.h"

namespace dorix {

using namespace dorix::literals;
namespace {

using Log = std::vector<std::string>;

class SearchTest : public testing::Test, protected test::FakeSystem {
 protected:
  // A device answers every request sent while the endpoint is open.
  void DeviceAnswers(std::uint8_t mac) {
    endpoint.onSend = [this, mac](const std::string&) { store.HandleDatagram(test::Store({test::Device(mac)})); };
  }
  static QStringList Macs(const DeviceList& devices) {
    QStringList macs;
    for (const Device& d : devices) macs << QString::fromLatin1(d.Mac().Text());
    return macs;
  }
  SearchResult Run(const SearchQuery& query = SearchQuery::Broadcast()) { return Search(Engine(), query, hooks); }

  SearchHooks hooks;
};

// Every usable address broadcasts from itself three times within the one 500 ms wait.
TEST_F(SearchTest, BroadcastsThreeTimesFromEveryUsableAddressWithinOneWait) {
  adapters.SetAddresses({"0.0.0.0", "10.0.0.1", "10.0.1.1"});
  endpoint.active = true;  // still open from its start
  Run();
  Log expected{"close"};
  for (const std::string& line : test::OneWaitLog({"10.0.0.1", "10.0.1.1"}, "broadcast :5051", 3))
    expected.push_back(line);
  EXPECT_EQ(endpoint.log, expected);
  EXPECT_EQ(waits.sleeps, (std::vector<int>{150, 150, 200}));
  const auto request = SearchRequest();
  EXPECT_EQ(endpoint.payloads.at(0), std::vector<std::uint8_t>(request.begin(), request.end()));
}

TEST_F(SearchTest, TheThreeSendsSpreadOverALongerWait) {
  adapters.SetAddresses({"10.0.0.1"});
  Run(SearchQuery::Broadcast(2000));
  EXPECT_EQ(waits.sleeps, (std::vector<int>{600, 600, 800}));
}

TEST_F(SearchTest, SecondRunSendsInListOrderToo) {
  adapters.SetAddresses({"10.0.0.1", "10.0.1.1"});
  Run();
  endpoint.log.clear();
  Run();
  EXPECT_EQ(endpoint.log, test::OneWaitLog({"10.0.0.1", "10.0.1.1"}, "broadcast :5051", 3));
}

TEST_F(SearchTest, ListsTheDevicesOfEveryPassOnce) {
  adapters.SetAddresses({"10.0.0.1", "10.0.1.1"});
  int sends = 0;
  endpoint.onSend = [&](const std::string&) {
    // The first address reaches devices 1 and 2, the second 2 and 3.
    const std::uint8_t first = sends++ == 0 ? 1 : 2;
    store.HandleDatagram(test::Store({test::Device(first), test::Device(first + 1)}));
  };
  EXPECT_EQ(Macs(Run().devices), (QStringList{"00 0E 0C 0A FF 01", "00 0E 0C 0A FF 02", "00 0E 0C 0A FF 03"}));
}

TEST_F(SearchTest, WithoutUsableAddressNothingIsSentOrWaitedFor) {
  adapters.SetAddresses({"0.0.0.0"});
  const SearchResult r = Run();
  EXPECT_EQ(endpoint.log, Log{});
  EXPECT_TRUE(waits.sleeps.empty());
  EXPECT_TRUE(r.devices.empty());
}

TEST_F(SearchTest, SingleHostIsSentTheRequestThreeTimesWithinItsWait) {
  adapters.SetAddresses({"10.0.0.1"});
  Run(SearchQuery::Host("192.168.0.100"_ip));
  EXPECT_EQ(endpoint.log,
            (Log{"open 10.0.0.1", "send 192.168.0.100:5051 from 10.0.0.1", "send 192.168.0.100:5051 from 10.0.0.1",
                 "send 192.168.0.100:5051 from 10.0.0.1", "close"}));
}

TEST_F(SearchTest, SweepSendsToHosts1To255ThenOnceMoreToThoseThatDidNotAnswer) {
  adapters.SetAddresses({"10.0.0.1", "10.0.1.1"});
  // Host 7 is a device; it answers each request.
  endpoint.onSend = [this](const std::string& line) {
    if (line.starts_with("send 192.168.0.7:")) store.HandleDatagram(test::Store({test::Device(7, {192, 168, 0, 7})}));
  };
  std::vector<int> positions;
  hooks.progress = [&](int hosts) { positions.push_back(hosts); };
  std::vector<QStringList> listed;
  hooks.listed = [&](const DeviceList& devices) { listed.push_back(Macs(devices)); };
  int stopAsked = 0;
  hooks.stopAsked = [&] { return ++stopAsked < 0; };
  const SearchResult r = Run(SearchQuery::Sweep("192.168.0.0"_ip));

  // Both addresses open at once; each host is asked from both within its step; then the 254
  // that did not answer once more, from both; one wait; close.
  ASSERT_EQ(endpoint.log.size(), 1 + 2u * (255 + 254) + 1);
  EXPECT_EQ(endpoint.log[0], "open 10.0.0.1, 10.0.1.1");
  EXPECT_EQ(endpoint.log[1], "send 192.168.0.1:5051 from 10.0.0.1");
  EXPECT_EQ(endpoint.log[2], "send 192.168.0.1:5051 from 10.0.1.1");
  EXPECT_EQ(endpoint.log[510], "send 192.168.0.255:5051 from 10.0.1.1");
  EXPECT_EQ(endpoint.log[511], "send 192.168.0.1:5051 from 10.0.0.1");
  EXPECT_EQ(endpoint.log[523], "send 192.168.0.8:5051 from 10.0.0.1");  // 7 answered: not asked again
  EXPECT_EQ(endpoint.log.back(), "close");
  // The sweep's pace does not depend on the number of addresses.
  EXPECT_EQ(waits.pumps, 255 + 254);
  EXPECT_EQ(std::count(waits.sleeps.begin(), waits.sleeps.end(), 100), 255);
  EXPECT_EQ(std::count(waits.sleeps.begin(), waits.sleeps.end(), 5), 254);
  EXPECT_EQ(std::count(waits.sleeps.begin(), waits.sleeps.end(), 500), 1);
  EXPECT_EQ(stopAsked, 255 + 254);  // after every step
  EXPECT_EQ(Macs(r.devices), QStringList{"00 0E 0C 0A FF 07"});
  // Listed as it answered, once: the list is told only when something new came in.
  EXPECT_EQ(listed, std::vector<QStringList>{QStringList{"00 0E 0C 0A FF 07"}});
  // 0, then 1 to 255, then back to 0: asking again does not move the bar.
  std::vector<int> expected{0};
  for (int p = 1; p <= 255; ++p) expected.push_back(p);
  expected.push_back(0);
  EXPECT_EQ(positions, expected);
}

TEST_F(SearchTest, HostThatCannotBeSentToIsNamedAndTheSweepGoesOn) {
  adapters.SetAddresses({"10.0.0.1"});
  endpoint.unreachable = {"192.168.0.7"};
  DeviceAnswers(5);
  const SearchResult r = Run(SearchQuery::Sweep("192.168.0.0"_ip));
  EXPECT_EQ(endpoint.payloads.size(), 2u * 254);  // every other host, asked twice: none answered from its own address
  EXPECT_EQ(endpoint.log.back(), "close");
  EXPECT_EQ(std::count(waits.sleeps.begin(), waits.sleeps.end(), 500), 1);
  EXPECT_EQ(Macs(r.devices), QStringList{"00 0E 0C 0A FF 05"});
  EXPECT_EQ(r.Troubles(), QStringList{"These hosts could not be asked; the others were, and their answers are "
                                      "listed:\n\n10.0.0.1: 192.168.0.7 (Network is unreachable)"});
}

// A VPN tunnel cannot broadcast: no broadcast pass and nothing to say of it, but a specific
// host is asked through it.
TEST_F(SearchTest, PointToPointLinkGetsNoBroadcastButAsksASpecificHost) {
  adapters.SetAddresses({"10.0.0.1", "10.200.0.2"});
  adapters.adapters[1].broadcast = false;
  EXPECT_TRUE(Run().Troubles().isEmpty());
  EXPECT_EQ(endpoint.log, test::OneWaitLog({"10.0.0.1"}, "broadcast :5051", 3));
  EXPECT_TRUE(report.contains("\tNot searched by broadcast: point-to-point link"));
  endpoint.log.clear();
  Run(SearchQuery::Host("10.200.0.9"_ip));
  EXPECT_EQ(endpoint.log, test::OneWaitLog({"10.0.0.1", "10.200.0.2"}, "send 10.200.0.9:5051", 3));
}

// Stop ends the sweep for every address at once: no address asks another host.
TEST_F(SearchTest, StopEndsTheSweepForEveryAddressAtOnce) {
  adapters.SetAddresses({"10.0.0.1", "10.0.1.1"});
  bool stop = false;
  waits.onPump = [&](int pump) {
    if (pump == 10) stop = true;  // the user clicks STOP during host 10
  };
  hooks.stopAsked = [&] { return stop; };
  DeviceAnswers(5);
  const SearchResult r = Run(SearchQuery::Sweep("10.20.30.0"_ip));
  EXPECT_EQ(endpoint.log, test::SweepLog({"10.0.0.1", "10.0.1.1"}, "10.20.30.", 10));
  EXPECT_EQ(std::count(waits.sleeps.begin(), waits.sleeps.end(), 500), 1);
  EXPECT_EQ(Macs(r.devices), QStringList{"00 0E 0C 0A FF 05"});  // the devices are listed all the same
}

TEST_F(SearchTest, FailedAddressIsSkippedTheOthersRunAndItIsNamed) {
  adapters.SetAddresses({"10.0.0.1", "10.0.1.1", "10.0.2.1"});
  DeviceAnswers(1);
  endpoint.failOnSend = 0;  // the first address's broadcast
  const SearchResult r = Run();

  EXPECT_EQ(std::count(endpoint.log.begin(), endpoint.log.end(), "broadcast :5051 from 10.0.0.1"), 0);
  EXPECT_EQ(std::count(endpoint.log.begin(), endpoint.log.end(), "broadcast :5051 from 10.0.1.1"), 3);
  EXPECT_EQ(std::count(endpoint.log.begin(), endpoint.log.end(), "broadcast :5051 from 10.0.2.1"), 3);
  EXPECT_FALSE(endpoint.active);
  EXPECT_EQ(Macs(r.devices), QStringList{"00 0E 0C 0A FF 01"});  // what the passes collected is listed
  EXPECT_EQ(r.Troubles(), QStringList{"These local addresses were not searched:\n\n10.0.0.1: send failed\n\n"
                                      "The devices found from the other addresses are listed."});
}

TEST_F(SearchTest, PortTakenIsSaidOnceWhateverTheNumberOfAddresses) {
  adapters.SetAddresses({"10.0.0.1", "10.0.1.1"});
  endpoint.failOpenWith = [] { throw PortInUseError(); };
  const SearchResult r = Run();
  EXPECT_EQ(r.Troubles(), QStringList{"Could not bind socket. Address and port are already in use."});
  EXPECT_TRUE(r.devices.empty());
}

TEST_F(SearchTest, EachRunTakesTheInventoryAgainAndRewritesTheReportOnlyWhenItChanged) {
  adapters.SetAddresses({"10.0.0.1", "10.0.1.1"});
  Run();
  ASSERT_EQ(reports, 1);
  Run();
  EXPECT_EQ(reports, 1);  // unchanged: the report is left as it is
  EXPECT_EQ(adapters.queries, 2);

  // The second adapter's address goes away and a third adapter is plugged in.
  adapters.SetAddresses({"10.0.0.1", "10.0.3.1"});
  endpoint.log.clear();
  const SearchResult r = Run();
  EXPECT_EQ(reports, 2);
  EXPECT_TRUE(report.contains("\tIP Address : 10.0.3.1"));
  EXPECT_FALSE(report.contains("\tIP Address : 10.0.1.1"));
  EXPECT_EQ(endpoint.log, test::OneWaitLog({"10.0.0.1", "10.0.3.1"}, "broadcast :5051", 3));
  EXPECT_EQ(r.Troubles(), QStringList{"These local addresses were not searched:\n\n"
                                      "10.0.1.1: no longer on this computer\n\n"
                                      "The devices found from the other addresses are listed."});
  EXPECT_TRUE(Run().Troubles().isEmpty());  // named once
}

TEST_F(SearchTest, InventoryThatCannotBeReadKeepsTheLastAddresses) {
  adapters.SetAddresses({"10.0.0.1"});
  Run();
  adapters.failure = "no adapters now";
  endpoint.log.clear();
  Run();
  EXPECT_EQ(endpoint.log, test::OneWaitLog({"10.0.0.1"}, "broadcast :5051", 3));
  EXPECT_EQ(reports, 1);
}

TEST_F(SearchTest, RecordsOfAnEarlierRunAreForgotten) {
  adapters.SetAddresses({"10.0.0.1"});
  DeviceAnswers(1);
  Run();
  DeviceAnswers(2);
  EXPECT_EQ(Macs(Run().devices), QStringList{"00 0E 0C 0A FF 02"});
}

}  // namespace
}  // namespace dorix
