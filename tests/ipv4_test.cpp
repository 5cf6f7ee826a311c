// Addresses and networks: the one strict reader, the text form, and the network arithmetic
// that the notes, the free address and the sweep rely on.
#include <gtest/gtest.h>

#include <optional>

#include "protocol/Ipv4.h"
#include "tests/Bytes.h"

namespace dorix {
namespace {

// Checks the IPv4 value types by tables of texts: reading and writing addresses, mask prefixes,
// and the ranges of networks built from an address and a mask. Ip is the shortcut for known-good
// literals and dereferences what Read returns without a check, so it may be given only text that
// Read accepts. Texts expected to be refused therefore go to Read directly, in the first table.
// The later tests build their inputs and expected values with Ip, so a broken reader would make
// them fail too.
Ipv4Address Ip(const char* text) { return *Ipv4Address::Read(text); }

// The one table of address texts: every reader of a typed, reported or stored address is this
// reader (the window's fields add only that a character beyond ASCII is no digit).
struct ReadCase {
  const char* name;
  const char* text;
  const char* reads;  // the address it names, "" when refused
};
DORIX_PRINTS_NAME(ReadCase)

class DottedQuadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(DottedQuadTest, TakesFourDecimalPartsUpTo255AndNothingElse) {
  const ReadCase& c = GetParam();
  const auto ip = Ipv4Address::Read(c.text);
  EXPECT_EQ(ip ? ip->Text() : "", c.reads);
}

// NoWrapAround guards against a part being cut down to fit: the low eight bits of 99999999999 are
// 255, which would pass as a valid part if the range were checked only afterwards. Leading zeros
// don't count towards a part's size, so the limit is on its value and not on its number of digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, DottedQuadTest,
    testing::Values(ReadCase{"Host", "192.168.0.66", "192.168.0.66"},
                    ReadCase{"SweepBase", "192.168.0.0", "192.168.0.0"}, ReadCase{"Unspecified", "0.0.0.0", "0.0.0.0"},
                    ReadCase{"LimitedBroadcast", "255.255.255.255", "255.255.255.255"},
                    ReadCase{"LeadingZeros", "010.001.0.1", "10.1.0.1"},
                    // A resolver reads these as octal: 10.77.1.64, or no address at all.
                    ReadCase{"FourDigitPartIsDecimal", "10.77.1.0100", "10.77.1.100"},
                    ReadCase{"FourDigitPartWithAnEight", "10.77.1.0008", "10.77.1.8"},
                    ReadCase{"ManyLeadingZeros", "0000010.77.1.1", "10.77.1.1"}, ReadCase{"ThreeParts", "1.2.3", ""},
                    ReadCase{"TwoParts", "127.1", ""}, ReadCase{"TrailingDot", "1.2.3.", ""},
                    ReadCase{"LastPartTooLarge", "1.2.3.256", ""}, ReadCase{"FirstPartTooLarge", "256.1.1.1", ""},
                    ReadCase{"NoWrapAround", "99999999999.1.1.1", ""}, ReadCase{"NegativePart", "1.-2.3.4", ""},
                    ReadCase{"PlusSign", "+1.2.3.4", ""}, ReadCase{"Empty", "", ""}, ReadCase{"NoDot", "19216801", ""},
                    ReadCase{"EmptyPart", "1..2.3", ""}, ReadCase{"FiveParts", "1.2.3.4.5", ""},
                    ReadCase{"PastedLetters", "10.0.a.1", ""}, ReadCase{"HostName", "localhost", ""},
                    ReadCase{"DomainName", "host.example", ""}, ReadCase{"HexPart", "0x0A.0.0.1", ""},
                    ReadCase{"LeadingBlank", " 10.0.0.1", ""}, ReadCase{"InnerBlank", "10.0. 0.1", ""},
                    ReadCase{"TrailingBlank", "10.0.0.1 ", ""}, ReadCase{"ArabicIndicDigit", "10.0.0.\u0663", ""}),
    test::CaseName());

// The first octet is the most significant byte: 10, 77, 1 and 100 are 0A, 4D, 01 and 64 in
// hexadecimal, giving 0x0A4D0164. The second check goes back from the number to the text.
TEST(DottedQuadTest, NumberIsTheOctetsFirstToLast) {
  EXPECT_EQ(Ipv4Address::Read("10.77.1.0100")->Number(), 0x0A4D0164u);
  EXPECT_EQ(Ipv4Address(0x0A4D0164u).Text(), "10.77.1.100");
}

// Octets, number and text must agree on the order, whichever of them an address was built from. A
// default-constructed address is 0.0.0.0.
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
  // A mask without a prefix becomes -1 here, which can't be confused with a real length, as those
  // run from 0 to 32.
  EXPECT_EQ(Ip(GetParam().mask).PrefixLength().value_or(-1), GetParam().prefix);
  // Only a contiguous mask can be rebuilt from its length, so the way back is skipped for the
  // others.
  if (GetParam().prefix >= 0) {
    EXPECT_EQ(Ipv4Address::MaskOfPrefix(GetParam().prefix), Ip(GetParam().mask));
  }
}

// Slash17 has 8 + 8 + 1 leading one bits. Slash0 and Slash32 are the ends of the range; they
// matter because shifting a 32-bit value by 32 is undefined in C++, so a mask made by shifting
// needs care there. LeadingZeroOctet has its ones in a single run but not from the top bit, so it
// has no prefix either.
INSTANTIATE_TEST_SUITE_P(
    Masks, PrefixTest,
    testing::Values(MaskCase{"Slash24", "255.255.255.0", 24}, MaskCase{"Slash0", "0.0.0.0", 0},
                    MaskCase{"Slash32", "255.255.255.255", 32}, MaskCase{"Slash31", "255.255.255.254", 31},
                    MaskCase{"Slash17", "255.255.128.0", 17}, MaskCase{"HoleInTheMiddle", "255.0.255.0", -1},
                    MaskCase{"LeadingZeroOctet", "0.255.255.255", -1}, MaskCase{"LastBitAlone", "255.255.255.1", -1}),
    test::CaseName());

struct NetworkCase {
  const char* name;
  // May be any address inside the network, not just its base: the network's own address has to
  // come from masking it.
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
  // The range includes both ends, so the network's own address and its broadcast address count as
  // contained, as does the address it was built from.
  EXPECT_TRUE(n.Contains(Ip(c.base)) && n.Contains(Ip(c.broadcast)) && n.Contains(Ip(c.address)));
}

INSTANTIATE_TEST_SUITE_P(Networks, NetworkTest,
                         testing::Values(NetworkCase{"Slash24", "10.77.1.21", "255.255.255.0", "10.77.1.0/24",
                                                     "10.77.1.0", "10.77.1.255", "10.77.1.1", "10.77.1.254"},
                                         NetworkCase{"Slash30", "10.0.0.2", "255.255.255.252", "10.0.0.0/30",
                                                     "10.0.0.0", "10.0.0.3", "10.0.0.1", "10.0.0.2"},
                                         NetworkCase{"Slash31HasNeither", "10.0.0.1", "255.255.255.254", "10.0.0.0/31",
                                                     "10.0.0.0", "10.0.0.1", "10.0.0.0", "10.0.0.1"},
                                         NetworkCase{"Slash32IsOneHost", "10.0.0.5", "255.255.255.255", "10.0.0.5/32",
                                                     "10.0.0.5", "10.0.0.5", "10.0.0.5", "10.0.0.5"},
                                         NetworkCase{"MaskWithAHoleIsWrittenOut", "10.1.2.3", "255.0.255.0",
                                                     "10.0.2.0/255.0.255.0", "10.0.2.0", "10.255.2.255", "10.0.2.1",
                                                     "10.255.2.254"}),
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
