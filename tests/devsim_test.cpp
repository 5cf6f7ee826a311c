// The emulator's answers, without sockets.
#include <gtest/gtest.h>

#include "protocol/Messages.h"
#include "tests/Bytes.h"
#include "tools/devsim/Emulator.h"
#include "tools/devsim/Options.h"

namespace dorix::devsim {
namespace {

using test::Bytes;

// Feeds request datagrams as raw bytes to an in-memory Emulator and checks the datagrams it hands
// back. Parse, Search and Change build the inputs: a device from a description, a search request,
// and a settings change addressed by MAC. The effect of Handle is read from the replies, through
// Classify and ReadDeviceRecord, or from the records in Devices(). A change alters the emulator's
// own record and later requests see it, so tests build a fresh Emulator and the order of Handle
// calls matters. The later tests cover ParseOptions, which gives either options or an error text,
// and the seeded loss.
EmulatedDevice Parse(const std::string& description) {
  std::string error;
  auto d = ParseDevice(description, error);
  // A bad description marks the test as failed but does not stop it; the next line then hands back
  // a default device instead of reading an empty optional.
  EXPECT_TRUE(d.has_value()) << error;
  return d.value_or(EmulatedDevice{});
}

// Copies the request into a resizable buffer, so that a test can also spoil a byte or change the
// length.
Bytes Search() {
  const auto r = SearchRequest();
  return Bytes(r.begin(), r.end());
}

// The new values differ from those the tests give their devices, so an assertion can tell an
// applied setting from a kept one. The MAC is the caller's choice because it decides which device
// the change is for.
AlterSettings Change(const MacAddress& mac) {
  AlterSettings s;
  s.mac = mac;
  s.address = {10, 1, 1, 50};
  s.mask = {255, 255, 0, 0};
  s.gateway = {10, 1, 1, 1};
  s.softwarePort = 6000;
  s.softwareIp = "10.1.1.2";
  s.terminalId = 42;
  return s;
}

TEST(DevsimTest, ParsesEveryKey) {
  const auto d = Parse(
      "mac=00:0E:0C:0A:FF:01,model=DORIX-100,ip=10.0.0.5,mask=255.255.0.0,gw=10.0.0.1,"
      "web=8080,sport=6000,sip=10.0.0.200,tid=7,refuse");
  EXPECT_EQ(d.record.mac, (MacAddress{0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01}));
  EXPECT_EQ(d.record.modelName, "DORIX-100");
  EXPECT_EQ(d.record.address, (Ipv4Address{10, 0, 0, 5}));
  EXPECT_EQ(d.record.mask, (Ipv4Address{255, 255, 0, 0}));
  EXPECT_EQ(d.record.gateway, (Ipv4Address{10, 0, 0, 1}));
  EXPECT_EQ(d.record.webPort, 8080);
  EXPECT_EQ(d.record.softwarePort, 6000);
  EXPECT_EQ(d.record.softwareIp, "10.0.0.200");
  EXPECT_EQ(d.record.terminalId, 7);
  EXPECT_TRUE(d.refuse);
}

TEST(DevsimTest, RefusesFaultySpecsWithTheReason) {
  for (const char* description :
       {"ip=10.0.0.1", "mac=00:11", "mac=00:0E:0C:0A:FF:01,ip=10.0.0.256", "mac=00:0E:0C:0A:FF:01,web=70000",
        "mac=00:0E:0C:0A:FF:01,colour=red", "mac=00:0E:0C:0A:FF:01,repeat=0", "mac=00:0E:0C:0A:FF:01,restart=-1",
        "mac=00:0E:0C:0A:FF:01,restart=2s", "mac=00:0E:0C:0A:FF:01,applies=10.1"}) {
    std::string error;
    EXPECT_FALSE(ParseDevice(description, error).has_value()) << description;
    EXPECT_FALSE(error.empty()) << description;
  }
}

TEST(DevsimTest, AnswersASearchWithOneRecordPerDevice) {
  Emulator e(GenerateDevices(3, {10, 0, 0, 10}));
  const auto out = e.Handle(Search());
  ASSERT_EQ(out.size(), 3u);
  const auto third = ReadDeviceRecord(std::span<const std::uint8_t>(out[2].bytes).first<512>());
  EXPECT_EQ(third.address, (Ipv4Address{10, 0, 0, 12}));
  EXPECT_EQ(third.mac, (MacAddress{0x02, 0, 0, 0, 0, 3}));
}

TEST(DevsimTest, PairsRecordsIntoTwoRecordDatagrams) {
  Emulator e(GenerateDevices(3, {10, 0, 0, 10}));
  e.SetPaired(true);
  const auto out = e.Handle(Search());
  // Three records pair as two and one: a datagram of 1024 bytes, then the odd record alone in 512.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].bytes.size(), 1024u);
  EXPECT_EQ(out[1].bytes.size(), 512u);
  EXPECT_EQ(Classify(out[0].bytes), DatagramKind::TwoRecords);
}

TEST(DevsimTest, FullChangeAppliesEverySetting) {
  Emulator e({Parse("mac=00:0E:0C:0A:FF:01,ip=10.0.0.5")});
  // The MAC is read from the emulated device itself, so the change is sure to be addressed to it.
  const auto out = e.Handle(AlterRequest(Change(e.Devices()[0].record.mac), AlterForm::Full));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Classify(out[0].bytes), DatagramKind::Accepted);
  const DeviceRecord& r = e.Devices()[0].record;
  EXPECT_EQ(r.address, (Ipv4Address{10, 1, 1, 50}));
  EXPECT_EQ(r.mask, (Ipv4Address{255, 255, 0, 0}));
  EXPECT_EQ(r.gateway, (Ipv4Address{10, 1, 1, 1}));
  EXPECT_EQ(r.softwarePort, 6000);
  EXPECT_EQ(r.softwareIp, "10.1.1.2");
  EXPECT_EQ(r.terminalId, 42);
}

TEST(DevsimTest, ShortChangeAppliesAddressAndMaskOnly) {
  Emulator e({Parse("mac=00:0E:0C:0A:FF:01,ip=10.0.0.5,gw=10.0.0.1,sport=5051,tid=3")});
  e.Handle(AlterRequest(Change(e.Devices()[0].record.mac), AlterForm::Short));
  const DeviceRecord& r = e.Devices()[0].record;
  EXPECT_EQ(r.address, (Ipv4Address{10, 1, 1, 50}));
  EXPECT_EQ(r.gateway, (Ipv4Address{10, 0, 0, 1}));
  EXPECT_EQ(r.softwarePort, 5051);
  EXPECT_EQ(r.terminalId, 3);
}

TEST(DevsimTest, RefusingDeviceAnswersWithARefusalAndKeepsItsSettings) {
  Emulator e({Parse("mac=00:0E:0C:0A:FF:01,ip=10.0.0.5,refuse")});
  const auto out = e.Handle(AlterRequest(Change(e.Devices()[0].record.mac), AlterForm::Full));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Classify(out[0].bytes), DatagramKind::Refused);
  EXPECT_EQ(e.Devices()[0].record.address, (Ipv4Address{10, 0, 0, 5}));
}

// What the field's devices do with a change: one table of device, answer and what it holds.
struct ChangeCase {
  const char* name;
  const char* device;
  DatagramKind answer;
  Ipv4Address holds;  // the address it answers a search with afterwards
};
DORIX_PRINTS_NAME(ChangeCase)

class ChangeBehaviourTest : public testing::TestWithParam<ChangeCase> {};

// The address is read back through a second search rather than from Devices(), so the test sees
// what a searching program would see after the answer.
TEST_P(ChangeBehaviourTest, AnswersTheChangeAndHoldsTheAddressItSays) {
  Emulator e({Parse(GetParam().device)});
  const auto out = e.Handle(AlterRequest(Change(e.Devices()[0].record.mac), AlterForm::Full));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Classify(out[0].bytes), GetParam().answer);
  // The search must follow the change on the same emulator, since it is the record left by the
  // change that is being checked.
  const auto found = e.Handle(Search());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(ReadDeviceRecord(std::span(found[0].bytes).first<wire::record::kSize>()).address, GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(
    Field, ChangeBehaviourTest,
    testing::Values(
        ChangeCase{"Applies", "mac=00:0E:0C:0A:FF:01,ip=10.0.0.5", DatagramKind::Accepted, {10, 1, 1, 50}},
        ChangeCase{"Refuses", "mac=00:0E:0C:0A:FF:01,ip=10.0.0.5,refuse", DatagramKind::Refused, {10, 0, 0, 5}},
        ChangeCase{
            "AcceptsAndIgnores", "mac=00:0E:0C:0A:FF:01,ip=10.0.0.5,ignore", DatagramKind::Accepted, {10, 0, 0, 5}},
        ChangeCase{"AppliesAnotherAddress",
                   "mac=00:0E:0C:0A:FF:01,ip=10.0.0.5,applies=10.1.1.99",
                   DatagramKind::Accepted,
                   {10, 1, 1, 99}}),
    test::CaseName());

// After a change it applies, a restarting device is silent for its restart time: no answer to a
// search nor to another change; then it answers with its new settings.
TEST(DevsimTest, RestartingDeviceIsSilentForItsRestartTimeThenAnswersWithItsNewSettings) {
  std::int64_t now = 1000;
  Emulator e({Parse("mac=00:0E:0C:0A:FF:01,ip=10.0.0.5,restart=2000"), Parse("mac=00:0E:0C:0A:FF:02,ip=10.0.0.6")});
  e.SetClock([&] { return now; });
  ASSERT_EQ(e.Handle(AlterRequest(Change(e.Devices()[0].record.mac), AlterForm::Full)).size(), 1u);  // answered first
  now += 1999;
  EXPECT_EQ(e.Handle(Search()).size(), 1u);  // only the other device
  EXPECT_TRUE(e.Handle(AlterRequest(Change(e.Devices()[0].record.mac), AlterForm::Full)).empty());
  now += 1;
  const auto found = e.Handle(Search());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(ReadDeviceRecord(std::span(found[0].bytes).first<wire::record::kSize>()).address,
            (Ipv4Address{10, 1, 1, 50}));
}

TEST(DevsimTest, ChangeForAnotherDeviceGetsNoAnswer) {
  Emulator e({Parse("mac=00:0E:0C:0A:FF:01")});
  // The MAC matches no emulated device, so there is no answer at all, not even a refusal.
  EXPECT_TRUE(e.Handle(AlterRequest(Change({1, 2, 3, 4, 5, 6}), AlterForm::Full)).empty());
}

TEST(DevsimTest, BroadcastingDeviceAnswersByBroadcastFromItsOwnAddress) {
  Emulator e({Parse("mac=00:0E:0C:0A:FF:01,ip=192.168.0.66,broadcast"), Parse("mac=00:0E:0C:0A:FF:02,ip=10.0.0.5")});
  e.SetPaired(true);  // records that leave differently never share a datagram
  const auto out = e.Handle(Search());
  // With pairing on, two records that leave the same way would have made one datagram of 1024
  // bytes; here each goes alone in 512.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].broadcast);
  EXPECT_EQ(out[0].from, (Ipv4Address{192, 168, 0, 66}));
  EXPECT_EQ(out[0].bytes.size(), 512u);
  EXPECT_FALSE(out[1].broadcast);
  const auto change = e.Handle(AlterRequest(Change(e.Devices()[0].record.mac), AlterForm::Full));
  ASSERT_EQ(change.size(), 1u);
  EXPECT_TRUE(change[0].broadcast);
  EXPECT_EQ(change[0].from, (Ipv4Address{192, 168, 0, 66}));  // its address before the change
}

TEST(DevsimTest, RepeatingDeviceSendsItsRecordThatManyTimes) {
  Emulator e({Parse("mac=00:0E:0C:0A:FF:01,repeat=3"), Parse("mac=00:0E:0C:0A:FF:02")});
  const auto out = e.Handle(Search());
  // Three copies from the first device and one from the second. The comparisons below also fix the
  // order: the copies come together, before the next device's record.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].bytes, out[2].bytes);
  EXPECT_NE(out[2].bytes, out[3].bytes);
}

TEST(DevsimTest, SilentDeviceAppliesTheChangeWithoutAnswering) {
  Emulator e({Parse("mac=00:0E:0C:0A:FF:01,ip=10.0.0.5,silent")});
  // silent holds back the answer to a change, not the change itself, so the new address can only
  // be seen in the record or by a search.
  EXPECT_TRUE(e.Handle(AlterRequest(Change(e.Devices()[0].record.mac), AlterForm::Full)).empty());
  EXPECT_EQ(e.Devices()[0].record.address, (Ipv4Address{10, 1, 1, 50}));
  EXPECT_EQ(e.Handle(Search()).size(), 1u);  // it still answers a search
}

TEST(DevsimTest, IgnoresWhatItDoesNotUnderstand) {
  Emulator e({Parse("mac=00:0E:0C:0A:FF:01")});
  Bytes wrongSignature = Search();
  wrongSignature[0] = 'X';
  Bytes longSearch = Search();
  longSearch.push_back(0);
  // This change carries the device's real MAC and is one byte short, so its length is the reason
  // to ignore it, not its addressee.
  Bytes oddAlter = AlterRequest(Change(e.Devices()[0].record.mac), AlterForm::Full);
  oddAlter.pop_back();
  // Besides the spoiled requests, the list has an empty datagram, sixteen zero bytes, and 512
  // bytes of filler, which is the length of a device record.
  for (const Bytes& d : {Bytes{}, Bytes(16, 0), wrongSignature, longSearch, oddAlter, Bytes(512, 1)}) {
    EXPECT_TRUE(e.Handle(d).empty()) << d.size();
  }
}

}  // namespace
}  // namespace dorix::devsim

namespace dorix::devsim {
namespace {

struct OptionCase {
  const char* name;
  // The words as they follow the program's name, one element for each option and each value.
  std::vector<std::string> args;
  const char* error;  // "" when the options are good
};
DORIX_PRINTS_NAME(OptionCase)

class OptionsTest : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionsTest, EveryBadOptionIsNamedWithWhyAndNothingAborts) {
  const ParsedOptions parsed = ParseOptions(GetParam().args);
  EXPECT_EQ(parsed.error, GetParam().error);
  // Options are present exactly when the error is empty, so a caller may test either one.
  EXPECT_EQ(parsed.options.has_value(), std::string(GetParam().error).empty());
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, OptionsTest,
    testing::Values(
        OptionCase{"None", {}, ""},
        OptionCase{
            "Good", {"--count", "3", "--first", "10.0.0.5", "--port", "6000", "--pair", "--max-seconds", "5"}, ""},
        OptionCase{"CountNotANumber", {"--count", "x"}, "--count needs a number from 0 to 100000, not 'x'"},
        OptionCase{"CountWithTrailingText", {"--count", "3x"}, "--count needs a number from 0 to 100000, not '3x'"},
        OptionCase{"CountNegative", {"--count", "-1"}, "--count needs a number from 0 to 100000, not '-1'"},
        OptionCase{
            "CountTooLarge", {"--count", "99999999999"}, "--count needs a number from 0 to 100000, not '99999999999'"},
        OptionCase{"PortOutOfRange", {"--port", "70000"}, "--port needs a number from 0 to 65535, not '70000'"},
        OptionCase{"DelayEmpty", {"--delay-ms", ""}, "--delay-ms needs a number from 0 to 2147483647, not ''"},
        OptionCase{"MissingValue", {"--max-seconds"}, "--max-seconds needs a value"},
        OptionCase{"FirstNotAnAddress", {"--first", "10.0.0"}, "--first needs an address A.B.C.D, not '10.0.0'"},
        OptionCase{"BindIsNeverAName", {"--bind", "localhost"}, "--bind needs an address A.B.C.D, not 'localhost'"},
        OptionCase{"MacPrefixTooShort", {"--mac-prefix", "02:00"}, "--mac-prefix needs three bytes X:Y:Z, not '02:00'"},
        OptionCase{"BadDevice", {"--device", "ip=10.0.0.1"}, "a device needs mac= in 'ip=10.0.0.1'"},
        OptionCase{
            "MissingDevicesFile", {"--devices", "/nonexistent/devices.txt"}, "cannot read /nonexistent/devices.txt"},
        OptionCase{"Unknown", {"--colour"}, "unknown option '--colour'"}),
    test::CaseName());

TEST(OptionsTest, GeneratedDevicesFollowTheirOptions) {
  const ParsedOptions parsed = ParseOptions({"--count", "2", "--first", "10.0.0.254", "--mac-prefix", "0A:0B:0C"});
  // This has to be an ASSERT, because the lines below dereference the optional.
  ASSERT_TRUE(parsed.options);
  ASSERT_EQ(parsed.options->devices.size(), 2u);
  EXPECT_EQ(Ipv4Address(parsed.options->devices[1].record.address).Text(), "10.0.0.255");
  EXPECT_EQ(parsed.options->devices[1].record.mac, (MacAddress{0x0A, 0x0B, 0x0C, 0, 0, 2}));
}

// A lossy network: a device misses a request or its answer is lost, each with the given
// probability, the same way on every run with the same seed.
TEST(EmulatorLossTest, LosesRequestsAndAnswersRepeatablyBySeed) {
  // Builds a new emulator on each call, so the draws start afresh from the seed and two calls with
  // equal arguments can be compared.
  const auto answered = [](double loss, std::uint32_t seed) {
    Emulator e(GenerateDevices(200, {10, 0, 0, 10}));
    e.SetLoss(loss, seed);
    return e.Handle(Search()).size();
  };
  EXPECT_EQ(answered(0.0, 7), 200u);
  const std::size_t lossy = answered(0.1, 7);
  EXPECT_EQ(answered(0.1, 7), lossy);  // the same seed, the same losses
  // 0.9 x 0.9 of 200 is 162; a seeded draw stays near it.
  EXPECT_GE(lossy, 140u);
  // The standard deviation is the root of 200 x 0.81 x 0.19, about 5.5, so both bounds lie roughly
  // four deviations from 162.
  EXPECT_LE(lossy, 185u);
  EXPECT_EQ(answered(1.0, 7), 0u);
}

TEST(OptionsTest, LossIsAPercentageWithASeed) {
  const ParsedOptions parsed = ParseOptions({"--loss", "10", "--seed", "42"});
  ASSERT_TRUE(parsed.options);
  // The option keeps a whole percentage, while SetLoss above takes a fraction: 10 here corresponds
  // to 0.1 there.
  EXPECT_EQ(parsed.options->lossPercent, 10);
  EXPECT_EQ(parsed.options->seed, 42);
  EXPECT_EQ(ParseOptions({"--loss", "101"}).error, "--loss needs a number from 0 to 100, not '101'");
}

}  // namespace
}  // namespace dorix::devsim
