// Addresses and networks: the one strict reader, the text form, and the network arithmetic
// that the notes, the free address and the sweep rely on.
#include <gtest/gtest.h>

#include <optional>

#include "protocol/Ipv4.h"
#include "tests/Bytes.h"

namespace dorix {
namespace {

Ipv4Address Ip(const char* text) { return *Ipv4Address::Read(text); }

TEST(DottedQuadTest, TakesFourDecimalPartsUpTo255AndNothingElse) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"192.168.0.66", 0xC0A80042u},     {"010.001.0.9", 0x0A010009u},  {"0001.1.1.1", 0x01010101u},
      {"10.77.1.0100", 0x0A4D0164u},     {"0.0.0.0", 0u},               {"255.255.255.255", 0xFFFFFFFFu},
      {"256.1.1.1", std::nullopt},       {"1.2.3", std::nullopt},       {"1.2.3.4.", std::nullopt},
      {"1..2.3", std::nullopt},          {" 1.2.3.4", std::nullopt},    {"host.example", std::nullopt},
      {"0x7f.0.0.1", std::nullopt},      {"1.2.3.-4", std::nullopt},    {"99999999999.1.1.1", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [text, expected] : cases) {
    const auto read = Ipv4Address::Read(text);
    EXPECT_EQ(read ? std::optional(read->Number()) : std::nullopt, expected) << text;
  }
  EXPECT_EQ(Ipv4Address(0x0A4D0164u).Text(), "10.77.1.100");
}

TEST(DottedQuadTest, TextHasNoLeadingZerosAndOctetsGoFirstToLast) {
  EXPECT_EQ(Ipv4Address(10, 0, 0, 1).Text(), "10.0.0.1");
  EXPECT_EQ(Ipv4Address(255, 255, 255, 0).Text(), "255.255.255.0");
  EXPECT_EQ(Ipv4Address().Text(), "0.0.0.0");
  EXPECT_EQ(Ip("10.77.1.2").Number(), 0x0A4D0102u);
  EXPECT_EQ(Ip("10.77.1.2").Octets(), (Ipv4Octets{10, 77, 1, 2}));
  EXPECT_EQ(Ipv4Address(Ipv4Octets{192, 168, 0, 66}), Ip("192.168.0.66"));
}

struct MaskCase {
  const char* name;
  const char* mask;
  int prefix;  // -1: not contiguous
};
DORIX_PRINTS_NAME(MaskCase)

class PrefixTest : public testing::TestWithParam<MaskCase> {};

TEST_P(PrefixTest, OnlyContiguousMasksHaveAPrefix) {
  EXPECT_EQ(Ip(GetParam().mask).PrefixLength().value_or(-1), GetParam().prefix);
  if (GetParam().prefix >= 0) {
    EXPECT_EQ(Ipv4Address::MaskOfPrefix(GetParam().prefix), Ip(GetParam().mask));
  }
}

INSTANTIATE_TEST_SUITE_P(Masks, PrefixTest,
                         testing::Values(MaskCase{"Slash24", "255.255.255.0", 24}, MaskCase{"Slash0", "0.0.0.0", 0},
                                         MaskCase{"Slash32", "255.255.255.255", 32},
                                         MaskCase{"Slash31", "255.255.255.254", 31},
                                         MaskCase{"Slash17", "255.255.128.0", 17},
                                         MaskCase{"HoleInTheMiddle", "255.0.255.0", -1},
                                         MaskCase{"LeadingZeroOctet", "0.255.255.255", -1},
                                         MaskCase{"LastBitAlone", "255.255.255.1", -1}),
                         test::CaseName());

struct NetworkCase {
  const char* name;
  const char* address;
  const char* mask;
  const char* text;  // as notes and menus show it
  const char* base;
  const char* broadcast;
  const char* firstHost;
  const char* lastHost;
};
DORIX_PRINTS_NAME(NetworkCase)

class NetworkTest : public testing::TestWithParam<NetworkCase> {};

TEST_P(NetworkTest, HasItsOwnAndBroadcastAddressAndTheHostsBetween) {
  const NetworkCase& c = GetParam();
  const Ipv4Network n{Ip(c.address), Ip(c.mask)};
  EXPECT_EQ(n.Text(), c.text);
  EXPECT_EQ(n.Base(), Ip(c.base));
  EXPECT_EQ(n.Broadcast(), Ip(c.broadcast));
  EXPECT_EQ(n.FirstHost(), Ip(c.firstHost));
  EXPECT_EQ(n.LastHost(), Ip(c.lastHost));
  EXPECT_TRUE(n.Contains(Ip(c.base)) && n.Contains(Ip(c.broadcast)) && n.Contains(Ip(c.address)));
}

INSTANTIATE_TEST_SUITE_P(
    Networks, NetworkTest,
    testing::Values(
        NetworkCase{"Slash24", "10.77.1.21", "255.255.255.0", "10.77.1.0/24", "10.77.1.0", "10.77.1.255", "10.77.1.1",
                    "10.77.1.254"},
        NetworkCase{"Slash30", "10.0.0.2", "255.255.255.252", "10.0.0.0/30", "10.0.0.0", "10.0.0.3", "10.0.0.1",
                    "10.0.0.2"},
        NetworkCase{"Slash31HasNeither", "10.0.0.1", "255.255.255.254", "10.0.0.0/31", "10.0.0.0", "10.0.0.1",
                    "10.0.0.0", "10.0.0.1"},
        NetworkCase{"Slash32IsOneHost", "10.0.0.5", "255.255.255.255", "10.0.0.5/32", "10.0.0.5", "10.0.0.5",
                    "10.0.0.5", "10.0.0.5"},
        NetworkCase{"MaskWithAHoleIsWrittenOut", "10.1.2.3", "255.0.255.0", "10.0.2.0/255.0.255.0", "10.0.2.0",
                    "10.255.2.255", "10.0.2.1", "10.255.2.254"}),
    test::CaseName());

TEST(NetworkTest, OutsideAddressesAreNotContained) {
  const Ipv4Network n{Ip("192.168.1.100"), Ip("255.255.255.0")};
  EXPECT_FALSE(n.Contains(Ip("192.168.0.66")));
  EXPECT_FALSE(n.Contains(Ip("192.168.2.0")));
  EXPECT_EQ(Ipv4Network::Slash24(Ip("10.77.1.200")).Base(), Ip("10.77.1.0"));
}

TEST(AddressKindTest, LinkLocalIsOnly169Dot254) {
  EXPECT_TRUE(Ip("169.254.0.1").IsLinkLocal());
  EXPECT_TRUE(Ip("169.254.255.254").IsLinkLocal());
  EXPECT_FALSE(Ip("169.255.0.1").IsLinkLocal());
  EXPECT_FALSE(Ip("168.254.0.1").IsLinkLocal());
  EXPECT_TRUE(Ipv4Address().IsUnspecified());
  EXPECT_FALSE(Ip("0.0.0.1").IsUnspecified());
  EXPECT_EQ(Ipv4Address::LimitedBroadcast(), Ip("255.255.255.255"));
}

}  // namespace
}  // namespace dorix
