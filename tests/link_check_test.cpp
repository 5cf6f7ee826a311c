// What the links say of a new address, judged for the device it is to be given to, in a plan and
// in the free-address offer.
#include <gtest/gtest.h>

#include "commissioning/LinkCheck.h"
#include "tests/Bytes.h"
#include "tests/Fakes.h"
#include "tests/Records.h"

namespace dorix {

using namespace dorix::literals;
namespace {

const MacAddress kDevice = *MacAddress::Read("00 0E 0C 01 00 02");
const MacAddress kOther = *MacAddress::Read("52:54:00:12:34:56");

struct JudgeCase {
  const char* name;
  ProbeVerdict verdict;
  LinkCheck::Kind kind;
  const char* text;
};
DORIX_PRINTS_NAME(JudgeCase)

class JudgeLinkTest : public testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeLinkTest, IsFreeTakenOrUncheckedAndSaysSo) {
  const JudgeCase& c = GetParam();
  // A device that moved from 10.77.1.20 to 10.77.1.30 since the system last heard it.
  DeviceList listed(1);
  listed[0].record.mac = *MacAddress::Read("00 0E 0C 01 00 09");
  listed[0].record.address = "10.77.1.30"_ip;
  const LinkCheck check = JudgeLink(c.verdict, kDevice, listed);
  EXPECT_EQ(check.kind, c.kind);
  EXPECT_EQ(check.Text(), c.text);
}

using K = ProbeVerdict::Kind;
INSTANTIATE_TEST_SUITE_P(
    Verdicts, JudgeLinkTest,
    testing::Values(
        JudgeCase{"NobodyAnswers", {K::NoAnswer, "10.77.1.20"_ip, {}, {}, {}}, LinkCheck::Kind::Free, ""},
        JudgeCase{"AnotherHostAnswers",
                  {K::Answered, "10.77.1.20"_ip, kOther, 0, {}},
                  LinkCheck::Kind::Taken,
                  "10.77.1.20 is answered by another host, 52:54:00:12:34:56"},
        JudgeCase{"TheDeviceItselfAnswers", {K::Answered, "10.77.1.20"_ip, kDevice, 0, {}}, LinkCheck::Kind::Free, ""},
        // Remembered from a device that has moved since: out of date.
        JudgeCase{"AnOldAnswerOfADeviceListedElsewhere",
                  {K::Answered, "10.77.1.20"_ip, *MacAddress::Read("00 0E 0C 01 00 09"), 4000, {}},
                  LinkCheck::Kind::Free,
                  ""},
        JudgeCase{"AnOldAnswerOfAStranger",
                  {K::Answered, "10.77.1.20"_ip, kOther, 4000, {}},
                  LinkCheck::Kind::Taken,
                  "10.77.1.20 is answered by another host, 52:54:00:12:34:56"},
        JudgeCase{"ThisComputer",
                  {K::ThisComputer, "10.77.1.1"_ip, {}, {}, QStringLiteral("is this computer's address on pc0")},
                  LinkCheck::Kind::Taken,
                  "10.77.1.1 is this computer's own address"},
        JudgeCase{"BehindARouter",
                  {K::NotOnLink, "10.99.1.20"_ip, {}, {}, QStringLiteral("is behind the gateway 10.77.1.254")},
                  LinkCheck::Kind::Unchecked,
                  "10.99.1.20 was not checked for other hosts: it is behind the gateway 10.77.1.254"},
        JudgeCase{
            "CannotBeAsked",
            {K::Unchecked, "10.77.1.20"_ip, {}, {}, QStringLiteral("cannot be asked here: SendARP: not supported")},
            LinkCheck::Kind::Unchecked,
            "10.77.1.20 was not checked for other hosts: it cannot be asked here: SendARP: not supported"}),
    test::CaseName());

DeviceList Listed(int count) {
  DeviceList devices;
  for (int i = 1; i <= count; ++i) {
    Device d;
    d.record = test::Device(static_cast<std::uint8_t>(i), "10.77.1.100"_ip);
    d.record.mask = "255.255.255.0"_ip;
    d.record.gateway = {};  // none: nothing of it for the table to mark
    d.heardOn = LocalAddress{"pc0", 2, "10.77.1.1"_ip, "255.255.255.0"_ip, {}, {}};
    devices.push_back(d);
  }
  return devices;
}

// Only the new addresses are asked, all at once; another host's leaves its row unplanned, one
// that could not be asked says so on its row.
TEST(CheckPlanAddressesTest, AsksTheNewAddressesAtOnceAndLeavesATakenRowUnplanned) {
  const DeviceList devices = Listed(3);
  AddressPlan plan = MakePlan(devices, {"10.77.1.20", "", "", "", "", "", ""}, {});
  ASSERT_EQ(plan.PlannedCount(), 3u) << plan.rows[0].notPlanned.toStdString();
  test::FakeProbe probe;
  probe.Taken("10.77.1.21"_ip, kOther);
  probe.answers["10.77.1.22"_ip] = {K::Unchecked, "10.77.1.22"_ip, {}, {}, QStringLiteral("cannot be asked here")};
  const std::vector<AddressHolder> answered = CheckPlanAddresses(probe, plan, devices);
  ASSERT_EQ(probe.asked.size(), 1u);
  EXPECT_EQ(probe.asked[0], (std::vector<Ipv4Address>{"10.77.1.20"_ip, "10.77.1.21"_ip, "10.77.1.22"_ip}));
  EXPECT_EQ(probe.waits[0], kProbeWaitMs);
  EXPECT_TRUE(plan.rows[0].Planned());
  EXPECT_FALSE(plan.rows[1].Planned());
  EXPECT_EQ(plan.rows[1].notPlanned, "Not planned: 10.77.1.21 is answered by another host, 52:54:00:12:34:56.");
  EXPECT_TRUE(plan.rows[2].Planned());
  EXPECT_EQ(plan.rows[2].note, "10.77.1.22 was not checked for other hosts: it cannot be asked here.");
  // The host that answered holds its address from now on, as the map shows it and a new plan skips it.
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].address, "10.77.1.21"_ip);
  EXPECT_EQ(answered[0].mac, kOther);
  EXPECT_EQ(answered[0].kind, AddressHolder::Kind::Host);
  EXPECT_EQ(HolderSentence(answered, devices[1].Mac(), "10.77.1.21"_ip),
            "10.77.1.21 is already answered by another host, 52:54:00:12:34:56.");
  // A plan that keeps every address asks nothing.
  AddressPlan kept = MakePlan(devices, {"", "", "", "", "", "7", ""}, {});
  EXPECT_TRUE(CheckPlanAddresses(probe, kept, devices).empty());
  EXPECT_EQ(probe.asked.size(), 1u);
}

TEST(OfferProbedFreeAddressTest, PassesOverWhatAnotherHostAnswersFor) {
  const DeviceList devices = Listed(1);
  const std::vector<AddressHolder> holders{{"10.77.1.1"_ip, "this computer's address (pc0)", std::nullopt}};
  test::FakeProbe probe;
  probe.Taken("10.77.1.2"_ip, kOther);
  probe.Taken("10.77.1.3"_ip, kOther);
  const auto offer = OfferProbedFreeAddress(probe, devices[0], holders, devices);
  ASSERT_TRUE(offer && offer->offer.address);
  EXPECT_EQ(*offer->offer.address, "10.77.1.4"_ip);
  ASSERT_EQ(probe.asked.size(), 1u);  // the first candidates at once
  EXPECT_EQ(probe.asked[0].front(), "10.77.1.2"_ip);
  // Every candidate taken: none is offered.
  test::FakeProbe crowded;
  for (int i = 2; i < 40; ++i) crowded.Taken(Ipv4Address(10, 77, 1, static_cast<std::uint8_t>(i)), kOther);
  const auto none = OfferProbedFreeAddress(crowded, devices[0], holders, devices);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->offer.address);
}

}  // namespace
}  // namespace dorix
