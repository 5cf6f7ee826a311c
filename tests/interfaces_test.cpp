// The computer's own addresses: the interface report, the passes made from them, and which
// of them heard an answer.
#include <gtest/gtest.h>

#include <stdexcept>

#include "interfaces/AnswerOrigin.h"
#include "interfaces/LocalAddresses.h"
#include "interfaces/Passes.h"
#include "platform/Errors.h"
#include "tests/Bytes.h"
#include "tests/Fakes.h"

namespace dorix {

using namespace dorix::literals;
namespace {

using test::Adapter;

const QString kStars(45, '*');

Ipv4Address Ip(const char* text) { return *Ipv4Address::Read(text); }

// --- the report and the sweep base, from the inventory alone ------------------------------

TEST(InterfaceReportTest, TwoAddressesOnOneAdapterShareItsGateway) {
  const auto r = BuildInterfaceReport(
      {Adapter("A", {{"10.0.0.5"_ip, "255.0.0.0"_ip}, {"10.1.0.5"_ip, "255.255.0.0"_ip}}, "10.0.0.1"_ip)});
  EXPECT_EQ(r.lines,
            (QStringList{"A", kStars, "", "  Active Route : ", "\tIP Address : 10.0.0.5", "\tSubnet Mask : 255.0.0.0",
                         "\tGateway : 10.0.0.1", "", kStars, "", "  Active Route : ", "\tIP Address : 10.1.0.5",
                         "\tSubnet Mask : 255.255.0.0", "\tGateway : 10.0.0.1", "", kStars, ""}));
  EXPECT_EQ(SearchedAddresses(r), (std::vector<Ipv4Address>{"10.0.0.5"_ip, "10.1.0.5"_ip}));
}

TEST(InterfaceReportTest, EachAdapterShowsItsOwnGateway) {
  const auto r = BuildInterfaceReport({Adapter("A", {{"10.0.0.5"_ip, "255.0.0.0"_ip}}, "10.0.0.1"_ip),
                                       Adapter("B", {{"172.16.0.5"_ip, "255.255.0.0"_ip}}, "172.16.0.1"_ip)});
  EXPECT_EQ(r.lines[6], "\tGateway : 10.0.0.1");
  EXPECT_EQ(r.lines[10], "B");
  EXPECT_EQ(r.lines[16], "\tGateway : 172.16.0.1");
}

TEST(InterfaceReportTest, AdapterWithoutAddressIsListedAfterTheOthersAndNeverSearched) {
  const auto r = BuildInterfaceReport(
      {Adapter("Wi-Fi", {{"0.0.0.0"_ip, "0.0.0.0"_ip}}), Adapter("LAN", {{"10.1.2.3"_ip, "255.0.0.0"_ip}})});
  EXPECT_EQ(SearchedAddresses(r), std::vector<Ipv4Address>{"10.1.2.3"_ip});
  EXPECT_EQ(r.lines.first(), "LAN");
  EXPECT_EQ(r.lines.last(), "Wi-Fi: no IPv4 address");
  EXPECT_EQ(SweepBase(SearchedAddresses(r)), "10.1.2.0");
}

TEST(InterfaceReportTest, SeventeenthAddressOfAnAdapterIsLeftOut) {
  std::vector<AdapterAddress> many;
  for (int i = 1; i <= 17; ++i) many.push_back({Ipv4Address(10, 0, 0, static_cast<std::uint8_t>(i)), "255.0.0.0"_ip});
  const auto r = BuildInterfaceReport({Adapter("A", many)});
  EXPECT_EQ(SearchedAddresses(r).size(), 16u);
  EXPECT_EQ(SearchedAddresses(r).back(), "10.0.0.16"_ip);
  EXPECT_EQ(r.lines.size(), 2 + 16 * 7 + 1);
}

TEST(InterfaceReportTest, EveryAdapterWithAnAddressIsTakenWhateverTheCount) {
  std::vector<NetworkAdapter> adapters;
  for (int a = 1; a <= 20; ++a) {
    adapters.push_back(
        Adapter("A" + std::to_string(a), {{Ipv4Address(10, 0, 0, static_cast<std::uint8_t>(a)), "255.0.0.0"_ip}}));
  }
  const auto r = BuildInterfaceReport(adapters);
  EXPECT_EQ(SearchedAddresses(r).size(), 20u);
  EXPECT_TRUE(r.lines.contains("A20"));
}

// A computer running containers: many interfaces without an address come first.
TEST(InterfaceReportTest, AddresslessInterfacesDoNotCrowdOutTheRealAdapter) {
  std::vector<NetworkAdapter> adapters;
  for (int i = 0; i < 20; ++i) adapters.push_back(Adapter("veth" + std::to_string(i), {{"0.0.0.0"_ip, "0.0.0.0"_ip}}));
  adapters.push_back(Adapter("eth0", {{"192.168.5.10"_ip, "255.255.255.0"_ip}}, "192.168.5.1"_ip));
  const auto r = BuildInterfaceReport(adapters);
  EXPECT_EQ(SearchedAddresses(r), std::vector<Ipv4Address>{"192.168.5.10"_ip});
  EXPECT_EQ(r.lines.mid(0, 2), (QStringList{"eth0", kStars}));
  EXPECT_TRUE(r.lines.contains("\tIP Address : 192.168.5.10"));
  EXPECT_TRUE(r.lines.contains("veth19: no IPv4 address"));
  EXPECT_EQ(SweepBase(SearchedAddresses(r)), "192.168.5.0");
}

struct ReachCase {
  const char* name;
  bool up;
  bool carrier;
  std::vector<AdapterAddress> addresses;
  std::vector<Ipv4Address> searched;
  QStringList notes;  // the "Not searched" lines, in order
};
DORIX_PRINTS_NAME(ReachCase)

class UnreachableAddressTest : public testing::TestWithParam<ReachCase> {};

TEST_P(UnreachableAddressTest, IsReportedWithItsReasonButGetsNoPass) {
  const ReachCase& c = GetParam();
  NetworkAdapter a = Adapter("eth1", c.addresses);
  a.up = c.up;
  a.carrier = c.carrier;
  const auto r = BuildInterfaceReport({Adapter("eth0", {{"10.0.0.1"_ip, "255.0.0.0"_ip}}), a});
  std::vector<Ipv4Address> expected = {"10.0.0.1"_ip};
  expected.insert(expected.end(), c.searched.begin(), c.searched.end());
  EXPECT_EQ(SearchedAddresses(r), expected);
  QStringList notes;
  for (const QString& line : r.lines) {
    if (line.startsWith("\tNot searched: ")) notes << line;
  }
  EXPECT_EQ(notes, c.notes);
  for (const AdapterAddress& ip : c.addresses) {
    EXPECT_TRUE(r.lines.contains("\tIP Address : " + QString::fromStdString(ip.ip.Text()))) << ip.ip.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, UnreachableAddressTest,
    testing::Values(
        ReachCase{
            "Down", false, false, {{"10.9.0.1"_ip, "255.255.0.0"_ip}}, {}, {"\tNot searched: the interface is down"}},
        ReachCase{"NoCarrier",
                  true,
                  false,
                  {{"10.9.0.1"_ip, "255.255.0.0"_ip}},
                  {},
                  {"\tNot searched: the interface has no link"}},
        // A device that fell back to 169.254.x.y answers only a request from that network.
        ReachCase{"LinkLocalBesideAnotherAddress",
                  true,
                  true,
                  {{"169.254.7.7"_ip, "255.255.0.0"_ip}, {"10.9.0.1"_ip, "255.255.0.0"_ip}},
                  {"169.254.7.7"_ip, "10.9.0.1"_ip},
                  {}},
        ReachCase{"LinkLocalAlone", true, true, {{"169.254.7.7"_ip, "255.255.0.0"_ip}}, {"169.254.7.7"_ip}, {}}),
    test::CaseName());

struct BaseCase {
  const char* name;
  std::vector<Ipv4Address> ips;
  const char* base;
};
DORIX_PRINTS_NAME(BaseCase)

class SweepBaseTest : public testing::TestWithParam<BaseCase> {};

TEST_P(SweepBaseTest, ReplacesTheLastPartOfTheFirstUsableAddress) {
  EXPECT_EQ(SweepBase(GetParam().ips), GetParam().base);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SweepBaseTest,
    testing::Values(BaseCase{"Quad", {"192.168.0.66"_ip}, "192.168.0.0"},
                    BaseCase{"FirstUsable", {"0.0.0.0"_ip, "10.1.2.3"_ip, "172.16.0.1"_ip}, "10.1.2.0"},
                    BaseCase{"AllUnusable", {"0.0.0.0"_ip, "0.0.0.0"_ip}, ""}, BaseCase{"Empty", {}, ""}),
    test::CaseName());

// Two adapters with one address: where one socket serves an address (Windows), the second is
// searched through the first, and its block says which one is; with a socket per interface
// (Linux) each is searched by its own.
TEST(InterfaceReportTest, TheSameAddressOnTwoAdaptersSaysWhichOneIsSearched) {
  const std::vector<NetworkAdapter> adapters = {Adapter("eth0", {{"10.0.0.1"_ip, "255.255.255.0"_ip}}),
                                                Adapter("eth1", {{"10.0.0.1"_ip, "255.255.255.0"_ip}})};
  const auto windows = BuildInterfaceReport(adapters, true);
  EXPECT_EQ(SearchedAddresses(windows), std::vector<Ipv4Address>{"10.0.0.1"_ip});
  EXPECT_TRUE(windows.lines.contains("\tNot searched: eth0 has the same address and is searched for it"));
  EXPECT_EQ(SearchedPlaces(windows).front().adapter, "eth0");
  const auto perInterface = BuildInterfaceReport(adapters, false);
  EXPECT_EQ(SearchedAddresses(perInterface), (std::vector<Ipv4Address>{"10.0.0.1"_ip, "10.0.0.1"_ip}));
}

// A VPN tunnel has no broadcast: its address is searched only for a specific host.
TEST(InterfaceReportTest, PointToPointLinkIsSaidOnceAndGetsNoBroadcast) {
  NetworkAdapter tunnel = Adapter("wg0", {{"10.200.0.2"_ip, "255.255.255.255"_ip}});
  tunnel.broadcast = false;
  const auto r = BuildInterfaceReport({Adapter("eth0", {{"10.0.0.1"_ip, "255.0.0.0"_ip}}), tunnel});
  EXPECT_EQ(SearchedAddresses(r), (std::vector<Ipv4Address>{"10.0.0.1"_ip, "10.200.0.2"_ip}));
  EXPECT_EQ(r.lines.count("\tNot searched by broadcast: point-to-point link"), 1);
  EXPECT_FALSE(SearchedPlaces(r)[1].broadcast);
  EXPECT_TRUE(SearchedPlaces(r)[0].broadcast);
}

// --- the passes ---------------------------------------------------------------------------

class PassesTest : public testing::Test {
 protected:
  // One address per interface 2, 3, ...
  static std::vector<LocalAddress> Addresses(const std::vector<const char*>& ips) {
    std::vector<LocalAddress> addresses;
    for (const char* ip : ips) {
      addresses.push_back(LocalAddress{
          "eth", static_cast<unsigned>(addresses.size() + 2), Ip(ip), Ip("255.255.255.0"), Ip("0.0.0.0"), {}});
    }
    return addresses;
  }
  PassFailures Run(const std::vector<const char*>& ips, const PassSchedule& schedule = {{0}, 500}) {
    return RunPasses(Addresses(ips), endpoint, waits, schedule, [&](PassPlaces& from) {
      from.Each([&](const LocalAddress&, std::size_t place) {
        endpoint.BroadcastFrom(place, test::Bytes{1, 2}, 5051);
      });
    });
  }
  test::FakeEndpoint endpoint;
  test::FakeWaits waits;
  test::FakeDialogs dialogs;
};

// Every address is open at once and sends at each time of the schedule; one wait then collects
// the answers to all of them, whatever the number of addresses.
TEST_F(PassesTest, EveryAddressSendsFromItselfAtEachTimeAndOneWaitCollectsAll) {
  const PassFailures f = Run({"10.0.0.1", "0.0.0.0", "10.0.1.1"}, {{0, 150, 300}, 500});
  EXPECT_EQ(endpoint.log, (std::vector<std::string>{"open 10.0.0.1, 10.0.1.1", "broadcast :5051 from 10.0.0.1",
                                                    "broadcast :5051 from 10.0.1.1", "broadcast :5051 from 10.0.0.1",
                                                    "broadcast :5051 from 10.0.1.1", "broadcast :5051 from 10.0.0.1",
                                                    "broadcast :5051 from 10.0.1.1", "close"}));
  EXPECT_EQ(waits.sleeps, (std::vector<int>{150, 150, 200}));
  EXPECT_EQ(f.completed, 2);
  EXPECT_TRUE(f.Empty());
  EXPECT_FALSE(endpoint.IsOpen());
  EXPECT_EQ(endpoint.openedInterfaces, (std::vector<unsigned>{2, 4}));
}

// Two interfaces with one address (two links to one site, say): each pass leaves by its own.
TEST_F(PassesTest, EachPassLeavesByItsOwnInterfaceEvenWhenTheAddressIsShared) {
  Run({"10.0.0.1", "10.0.0.1"});
  EXPECT_EQ(endpoint.openedInterfaces, (std::vector<unsigned>{2, 3}));
}

// A host a sweep cannot send to is noted for its address; the pass still waits, and the box
// names the hosts of each address.
TEST_F(PassesTest, HostsThatCouldNotBeAskedAreNamedPerAddressAndThePassStillWaits) {
  const PassFailures f =
      RunPasses(Addresses({"10.0.0.1", "10.0.1.1"}), endpoint, waits, {{0}, 500}, [](PassPlaces& from) {
        from.NoteUnasked(1, "10.0.0.7 (Network is unreachable)");
        from.NoteUnasked(1, "10.0.0.9 (Network is unreachable)");
      });
  EXPECT_EQ(f.completed, 2);
  EXPECT_EQ(waits.sleeps, std::vector<int>{500});
  ReportUnusedAddresses(dialogs, "Heading:", "Closing.", {}, f);
  EXPECT_EQ(dialogs.errors, QStringList{"These hosts could not be asked; the others were, and their answers are listed:"
                                        "\n\n10.0.1.1: 10.0.0.7 (Network is unreachable), 10.0.0.9 (Network is "
                                        "unreachable)"});
}

// A failed send ends its address's sends only: the others go on at every later time, and the
// one wait is still waited.
TEST_F(PassesTest, FailedAddressIsNamedOnOneLineAndSendsNoMoreWhileTheOthersGoOn) {
  endpoint.failOnSend = 0;  // the first address's first send
  const PassFailures f = Run({"10.0.0.1", "10.0.1.1"}, {{0, 150}, 500});
  EXPECT_EQ(f.completed, 1);
  EXPECT_EQ(f.addresses, QStringList{"10.0.0.1: send failed"});
  EXPECT_EQ(endpoint.log, (std::vector<std::string>{"open 10.0.0.1, 10.0.1.1", "broadcast :5051 from 10.0.1.1",
                                                    "broadcast :5051 from 10.0.1.1", "close"}));
  EXPECT_EQ(waits.sleeps, (std::vector<int>{150, 350}));
}

// An address gone since the inventory cannot be opened: it is named and the others search.
TEST_F(PassesTest, AddressThatCannotBeOpenedIsNamedAndTheOthersStillSearch) {
  endpoint.gone = {"10.0.0.1"};
  const PassFailures f = Run({"10.0.0.1", "10.0.1.1"});
  EXPECT_EQ(f.completed, 1);
  EXPECT_EQ(f.addresses, QStringList{"10.0.0.1: Socket Error # 99: Cannot assign requested address"});
  EXPECT_EQ(endpoint.log, (std::vector<std::string>{"open 10.0.1.1", "broadcast :5051 from 10.0.1.1", "close"}));
}

TEST_F(PassesTest, PortTakenIsOneFactNotOneLinePerAddress) {
  endpoint.failOpenWith = [] { throw PortInUseError(); };
  const PassFailures f = Run({"10.0.0.1", "10.0.1.1"});
  EXPECT_TRUE(f.portTaken);
  EXPECT_TRUE(f.addresses.isEmpty());
  EXPECT_EQ(f.completed, 0);
  EXPECT_TRUE(waits.sleeps.empty());
  ReportUnusedAddresses(dialogs, "Heading", "Closing", {}, f);
  EXPECT_EQ(dialogs.errors, QStringList{QString::fromUtf8(PortInUseError().what())});
}

TEST_F(PassesTest, SocketErrorTextBecomesOneLineAndLostAddressesComeFirst) {
  endpoint.gone = {"10.0.0.1"};
  const PassFailures f = Run({"10.0.0.1"});
  EXPECT_EQ(f.completed, 0);
  ReportUnusedAddresses(dialogs, "Heading:", "Closing.", {"10.9.9.9: no longer on this computer"}, f);
  EXPECT_EQ(dialogs.errors, QStringList{"Heading:\n\n10.9.9.9: no longer on this computer\n"
                                        "10.0.0.1: Socket Error # 99: Cannot assign requested address\n\nClosing."});
}

TEST_F(PassesTest, NothingToReportShowsNoBox) {
  ReportUnusedAddresses(dialogs, "Heading", "Closing", {}, Run({"10.0.0.1"}));
  EXPECT_TRUE(dialogs.errors.isEmpty());
}

// --- where an answer came in ---------------------------------------------------------------

TEST(HeardOnTest, PicksTheInterfacesAddressWhoseNetworkHoldsTheDevice) {
  InterfaceReport report;
  report.addresses = {LocalAddress{"eth0", 2, Ip("10.77.1.1"), Ip("255.255.255.0"), Ip("10.77.1.254"), {}},
                      LocalAddress{"eth0", 2, Ip("192.168.0.10"), Ip("255.255.255.0"), Ip("0.0.0.0"), {}},
                      LocalAddress{"eth1", 3, Ip("10.77.2.1"), Ip("255.255.255.0"), Ip("0.0.0.0"), {}}};
  // Linux: the interface it came in on, and there the address in the device's network.
  EXPECT_EQ(HeardOn({Ip("10.77.1.1"), 2}, Ip("192.168.0.66"), report)->ip, Ip("192.168.0.10"));
  EXPECT_EQ(HeardOn({Ip("10.77.1.1"), 2}, Ip("172.16.0.9"), report)->ip, Ip("10.77.1.1"));
  EXPECT_EQ(HeardOn({Ip("10.77.2.1"), 3}, Ip("10.77.2.9"), report)->InterfaceText(), "eth1 (10.77.2.1/24)");
  // Windows: only the bound address is known.
  EXPECT_EQ(HeardOn({Ip("10.77.2.1"), 0}, Ip("10.77.2.9"), report)->adapter, "eth1");
  EXPECT_FALSE(HeardOn({Ip("10.9.9.9"), 0}, Ip("10.9.9.8"), report).has_value());
}

}  // namespace
}  // namespace dorix
