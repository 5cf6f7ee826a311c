// The address probe against the real kernel in the private network lab: who answers for an
// address on the computer's links, and what the probe sends to find out.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/AddressProbe.h"
#include "tests/EmulatorLog.h"
#include "tests/LabFixture.h"

namespace dorix {
namespace {

using Kind = ProbeVerdict::Kind;
using test::Received;

Ipv4Address Ip(const char* text) { return *Ipv4Address::Read(text); }

// Subnet 0 holds an emulated device on an address of its own, its namespace's link carrying
// the device's MAC; subnet 1 a host that is no device (an address with nothing behind it but
// the kernel, which answers ARP for it, and a listener on the discard port that logs what
// arrives); subnet 2 a link without address resolution.
class LabProbeTest : public test::LabTest {
 protected:
  LabProbeTest() { subnets = 3; }
  void SetUp() override {
    test::LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    lab->DeviceIpCommand(0, {"link", "set", "dev0", "address", "00:0e:0c:01:00:21"});
    lab->AddDeviceAddress(0, "10.77.1.21/24");
    device = lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:21,ip=10.77.1.21"});
    lab->DeviceIpCommand(1, {"link", "set", "dev1", "address", "52:54:00:12:34:56"});
    lab->AddDeviceAddress(1, "10.77.2.30/24");
    // What reaches the host, and what reaches a network behind the gateway 10.77.2.2 (the
    // same namespace holds an address there, so that anything routed to it would be heard).
    lab->DeviceIpCommand(1, {"addr", "add", "10.99.0.5/32", "dev", "lo"});
    host = lab->StartEmulator(1, {"--port", "9"});
    lab->ComputerIpCommand({"route", "add", "10.99.0.0/16", "via", "10.77.2.2"});
    lab->ComputerIpCommand({"link", "set", "pc2", "arp", "off"});
  }

  lab::NetLab::Emulator device, host;
};

struct Row {
  const char* name;
  const char* address;
  Kind kind;
  const char* mac;  // the answer's, or nullptr for none
  const char* why;  // a part of the reason
};

// Every address of the table at once, as a plan probes them; each row says what it found.
TEST_F(LabProbeTest, EachAddressGetsTheVerdictOfWhatIsOnItsLink) {
  // Entries the neighbour table already holds: a host that answered a while ago and has not
  // been asked since, and a fixed entry an administrator made.
  lab->ComputerIpCommand(
      {"neigh", "replace", "10.77.1.60", "lladdr", "02:00:00:00:00:60", "dev", "pc0", "nud", "stale"});
  lab->ComputerIpCommand(
      {"neigh", "replace", "10.77.1.61", "lladdr", "02:00:00:00:00:61", "dev", "pc0", "nud", "permanent"});
  const std::vector<Row> rows = {
      {"AnsweredByAnotherHost", "10.77.2.30", Kind::Answered, "52:54:00:12:34:56",
       "is answered by 52:54:00:12:34:56 on pc1"},
      {"AnsweredByTheDeviceItself", "10.77.1.21", Kind::Answered, "00:0e:0c:01:00:21", "on pc0"},
      {"FreeOnTheLink", "10.77.1.99", Kind::NoAnswer, nullptr, "is not answered on pc0 within"},
      {"FreeOnAnotherLink", "10.77.2.99", Kind::NoAnswer, nullptr, "on pc1"},
      {"ThisComputersOwn", "10.77.2.1", Kind::ThisComputer, nullptr, "this computer's own address (pc1)"},
      {"BehindAGateway", "10.99.0.5", Kind::NotOnLink, nullptr, "behind the gateway 10.77.2.2 (via pc1)"},
      {"OutsideEveryNetwork", "172.16.5.5", Kind::NotOnLink, nullptr, "no route"},
      {"RememberedAndNotAskedAgain", "10.77.1.60", Kind::Answered, "02:00:00:00:00:60", "has not asked again"},
      {"FixedEntry", "10.77.1.61", Kind::Answered, "02:00:00:00:00:61", "fixed entry"},
      {"LinkWithoutAddressResolution", "10.77.3.50", Kind::Unchecked, nullptr, "resolves no addresses"},
      {"BroadcastAddress", "10.77.1.255", Kind::Unchecked, nullptr, "broadcast address on pc0"},
      {"NoHostsAddress", "0.0.0.0", Kind::Unchecked, nullptr, "no host's address"},
  };
  std::vector<Ipv4Address> addresses;
  for (const Row& r : rows) addresses.push_back(Ip(r.address));
  addresses.push_back(Ip("10.77.2.30"));  // asked twice, answered twice, sent once

  const auto verdicts = SystemAddressProbe()->Probe(addresses, kProbeWaitMs);

  ASSERT_EQ(verdicts.size(), addresses.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const ProbeVerdict& v = verdicts[i];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(v.address, Ip(r.address));
    EXPECT_STREQ(KindName(v.kind), KindName(r.kind)) << v.why.toStdString();
    EXPECT_EQ(v.mac, r.mac ? MacAddress::Read(r.mac) : std::nullopt);
    EXPECT_TRUE(v.why.contains(QString::fromLatin1(r.why))) << v.why.toStdString();
  }
  EXPECT_EQ(verdicts.back(), verdicts.front());
  // Answers to this probe are new; the remembered one says how old it is.
  EXPECT_EQ(verdicts[0].heardMsAgo, 0);
  EXPECT_EQ(verdicts[1].heardMsAgo, 0);
  EXPECT_GT(verdicts[7].heardMsAgo.value_or(0), 0);
  EXPECT_EQ(verdicts[8].heardMsAgo, std::nullopt);

  // The host heard one empty datagram on its discard port, from the computer's address on its
  // link, and nothing was sent behind the gateway; the device heard nothing on its port.
  const auto rx = Received(host.log);
  ASSERT_EQ(rx.size(), 1u);
  EXPECT_EQ(rx[0].from.substr(0, rx[0].from.find(':')), "10.77.2.1");
  EXPECT_EQ(rx[0].to, "10.77.2.30");
  EXPECT_EQ(rx[0].length, 0u);
  EXPECT_TRUE(Received(device.log).empty());
}

// A host the kernel confirmed a moment ago is answered from the table: no datagram goes to it.
TEST_F(LabProbeTest, AHostConfirmedAMomentAgoGetsNoFurtherDatagram) {
  const auto probe = SystemAddressProbe();
  ASSERT_EQ(probe->Probe({Ip("10.77.2.30")}, kProbeWaitMs)[0].kind, Kind::Answered);
  ASSERT_TRUE(test::WaitFor([&] { return Received(host.log).size() == 1; }));
  const auto again = probe->Probe({Ip("10.77.2.30")}, kProbeWaitMs);
  EXPECT_STREQ(KindName(again[0].kind), "Answered") << again[0].why.toStdString();
  EXPECT_EQ(again[0].mac, MacAddress::Read("52:54:00:12:34:56"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a datagram would have arrived by now
  EXPECT_EQ(Received(host.log).size(), 1u);
}

// The kernel asks again a second after its first request: a host that was not there for the
// first one (slow to answer, or its answer lost) is found by the second, within the wait.
TEST_F(LabProbeTest, AHostThatMissedTheFirstRequestIsFoundByTheNext) {
  auto probe = std::async(std::launch::async, [this] {
    lab->EnterComputer();  // the probe's thread belongs to the computer as the test's does
    return SystemAddressProbe()->Probe({Ip("10.77.2.40")}, kProbeWaitMs);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  lab->AddDeviceAddress(1, "10.77.2.40/24");
  const auto verdicts = probe.get();
  ASSERT_EQ(verdicts.size(), 1u);
  EXPECT_STREQ(KindName(verdicts[0].kind), "Answered") << verdicts[0].why.toStdString();
  EXPECT_EQ(verdicts[0].mac, MacAddress::Read("52:54:00:12:34:56"));
}

// A probe waits only while some address has no verdict: answers end it.
TEST_F(LabProbeTest, EndsWhenEveryAddressIsAnsweredNotAtTheEndOfTheWait) {
  lab->AcceptWholeSubnet(1);  // the host answers for every address of its subnet
  std::vector<Ipv4Address> addresses;
  for (int i = 2; i < 252; ++i) addresses.push_back(Ipv4Address(10, 77, 2, static_cast<std::uint8_t>(i)));
  const auto start = std::chrono::steady_clock::now();
  const auto verdicts = SystemAddressProbe()->Probe(addresses, 20000);
  const auto took = std::chrono::steady_clock::now() - start;
  int answered = 0;
  for (const ProbeVerdict& v : verdicts) answered += v.kind == Kind::Answered;
  EXPECT_EQ(answered, 250);
  EXPECT_LT(took, std::chrono::seconds(10));
}

// The kernel gives up on an address nobody answered after three requests and keeps it as
// failed for a while; a later probe asks the link again instead of taking that for its verdict.
TEST_F(LabProbeTest, AnAddressTheSystemGaveUpOnIsAskedAgainNextTime) {
  const auto first = SystemAddressProbe()->Probe({Ip("10.77.2.50")}, 300);
  ASSERT_EQ(first[0].kind, Kind::NoAnswer) << first[0].why.toStdString();
  std::string table;
  ASSERT_TRUE(test::WaitFor(
      [&] {
        return lab::Run({"ip", "neigh", "show", "10.77.2.50"}, &table) && table.find("FAILED") != std::string::npos;
      },
      std::chrono::seconds(10)))
      << table;
  lab->AddDeviceAddress(1, "10.77.2.50/24");
  const auto second = SystemAddressProbe()->Probe({Ip("10.77.2.50")}, kProbeWaitMs);
  EXPECT_STREQ(KindName(second[0].kind), "Answered") << second[0].why.toStdString();
}

}  // namespace
}  // namespace dorix
