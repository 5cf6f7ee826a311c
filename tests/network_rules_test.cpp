// The network rules an installer relies on, and where each device answered.
#include <gtest/gtest.h>

#include "commissioning/NetworkRules.h"
#include "tests/Bytes.h"

namespace dorix {
namespace {

Ipv4Address Ip(const char* text) { return *Ipv4Address::Read(text); }

// "10.77.1.1/24" as a network.
Ipv4Network Network(const QString& text) {
  const int prefix = text.section('/', 1).toInt();
  return {Ip(text.section('/', 0, 0).toLatin1().constData()), Ipv4Address::MaskOfPrefix(prefix)};
}

// A device's own settings and the interface that heard it, and what the table says of them.
struct RuleCase {
  const char* name;
  const char* address;
  const char* mask;
  const char* gateway;
  const char* heardOn;  // the computer's address/prefix that heard it
  QStringList says;     // the start of each problem, in order; empty when all is well
};
DORIX_PRINTS_NAME(RuleCase)

class DeviceRulesTest : public testing::TestWithParam<RuleCase> {};

TEST_P(DeviceRulesTest, NamesEveryProblemAndOnlyThose) {
  const RuleCase& c = GetParam();
  const Ipv4Network network = Network(c.heardOn);
  QStringList problems;
  if (auto outside = OutsideProblem(Ip(c.address), network, "eth0")) problems << *outside;
  problems += SettingsProblems(Ip(c.address), Ip(c.mask), Ip(c.gateway));
  ASSERT_EQ(problems.size(), c.says.size()) << problems.join('\n').toStdString();
  for (int i = 0; i < problems.size(); ++i) EXPECT_TRUE(problems[i].startsWith(c.says[i])) << problems[i].toStdString();
}

const char* const kOutside = "Outside 10.77.1.0/24, the network of eth0: its web page cannot open from this computer. "
                             "Give it an address in 10.77.1.0/24.";

INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceRulesTest,
    testing::Values(
        RuleCase{"Inside", "10.77.1.21", "255.255.255.0", "10.77.1.1", "10.77.1.1/24", {}},
        RuleCase{"NoGatewayIsFine", "10.77.1.21", "255.255.255.0", "0.0.0.0", "10.77.1.1/24", {}},
        RuleCase{"FactoryAddressOutside", "192.168.0.66", "255.255.255.0", "192.168.0.1", "10.77.1.1/24", {kOutside}},
        RuleCase{"OutsideAndGatewayOutsideItsOwn", "192.168.0.66", "255.255.255.0", "10.77.1.1", "10.77.1.1/24",
                 {kOutside, "Its gateway 10.77.1.1 is outside its own network 192.168.0.0/24"}},
        RuleCase{"MaskNotContiguous", "10.77.1.21", "255.0.255.0", "10.77.1.1", "10.77.1.1/24",
                 {"Its subnet mask 255.0.255.0 is not contiguous"}},
        RuleCase{"NetworkAddress", "10.77.1.0", "255.255.255.0", "10.77.1.1", "10.77.1.1/24",
                 {"Its address is the network address of 10.77.1.0/24"}},
        RuleCase{"BroadcastAddress", "10.77.1.255", "255.255.255.0", "10.77.1.1", "10.77.1.1/24",
                 {"Its address is the broadcast address of 10.77.1.0/24"}},
        RuleCase{"WiderDeviceMaskStillInside", "10.77.1.21", "255.255.0.0", "10.77.0.1", "10.77.1.1/24", {}},
        RuleCase{"Slash31HasNoNetworkOrBroadcast", "10.77.1.0", "255.255.255.254", "0.0.0.0", "10.77.1.1/24", {}},
        RuleCase{"Slash31GatewayIsItsPeer", "10.77.1.1", "255.255.255.254", "10.77.1.0", "10.77.1.1/24", {}},
        RuleCase{"Slash32IsItsOwnNetwork", "10.77.1.21", "255.255.255.255", "0.0.0.0", "10.77.1.1/24", {}},
        RuleCase{"Slash32WithAGatewayReachesNoGateway", "10.77.1.21", "255.255.255.255", "10.77.1.1", "10.77.1.1/24",
                 {"Its gateway 10.77.1.1 is outside its own network 10.77.1.21/32"}},
        RuleCase{"HeardOnASlash32", "10.77.1.21", "255.255.255.0", "0.0.0.0", "10.77.1.21/32", {}}),
    test::CaseName());

struct FreeCase {
  const char* name;
  const char* network;  // address/prefix
  std::vector<const char*> taken;
  const char* free;  // "" when full
};
DORIX_PRINTS_NAME(FreeCase)

class FreeAddressTest : public testing::TestWithParam<FreeCase> {};

TEST_P(FreeAddressTest, IsTheLowestHostAddressNobodyHas) {
  const Ipv4Network network = Network(GetParam().network);
  std::vector<Ipv4Address> taken;
  for (const char* t : GetParam().taken) taken.push_back(Ip(t));
  const auto free = FreeAddress(network, taken);
  EXPECT_EQ(free ? free->Text() : "", GetParam().free);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, FreeAddressTest,
    testing::Values(FreeCase{"FirstHost", "10.77.1.1/24", {}, "10.77.1.1"},
                    FreeCase{"SkipsTheComputerAndTheDevices", "10.77.1.1/24", {"10.77.1.1", "10.77.1.2", "10.77.1.4"},
                             "10.77.1.3"},
                    FreeCase{"Slash30Full", "10.0.0.1/30", {"10.0.0.1", "10.0.0.2"}, ""},
                    FreeCase{"Slash31UsesBoth", "10.0.0.0/31", {"10.0.0.0"}, "10.0.0.1"},
                    FreeCase{"Slash32Taken", "10.0.0.5/32", {"10.0.0.5"}, ""}),
    test::CaseName());

}  // namespace
}  // namespace dorix
