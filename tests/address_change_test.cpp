// Alter: the checks, the message it builds, the passes and the report, without a network.
#include <gtest/gtest.h>

#include "interfaces/LocalAddresses.h"
#include "platform/Errors.h"
#include "session/AlterRun.h"
#include "tests/Bytes.h"
#include "tests/Fakes.h"
#include "tests/Listing.h"

namespace dorix {

using namespace dorix::literals;
namespace {

using test::Bytes;
using Log = std::vector<std::string>;

// What one Alter() must put on the wire: no payload, one of 34 bytes, or one of 108. The switch in
// AlterCheckTest turns each value into its checks.
enum class Sent { Nothing, Short, Full };

// Also the expected message for each AlterCheckTest row that is sent, because no device replies in
// that test.
const char* const kNoAnswer = "No device answered the change. It may not have been applied: search again to check.";

// One row of the checks. message is compared only when sent is Nothing, since a sent change ends
// in kNoAnswer whatever the row says. conversionError comes last so that rows without one can
// leave it out.
struct AlterCase {
  const char* name;
  // Applied on top of the fixture's panel, so fields not named keep its values: typing "0" into
  // mask parts 2 and 3 gives 255.0.0.0.
  std::vector<std::pair<Field, QString>> typed;  // changes to the selected device's panel
  const char* message;                           // shown in the message box, "" for none
  std::vector<Field> reset;                      // fields set back to "0"
  Sent sent;
  const char* conversionError = "";
};
DORIX_PRINTS_NAME(AlterCase)

class AlterTest : public testing::Test, protected test::FakeForm {
 protected:
  AlterTest() {
    // As a click on the device row leaves the panel.
    const std::pair<Field, const char*> panel[] = {{IpField(1), "192"},
                                                   {IpField(2), "168"},
                                                   {IpField(3), "1"},
                                                   {IpField(4), "50"},
                                                   {MaskField(1), "255"},
                                                   {MaskField(2), "255"},
                                                   {MaskField(3), "255"},
                                                   {MaskField(4), "0"},
                                                   {GatewayField(1), "192"},
                                                   {GatewayField(2), "168"},
                                                   {GatewayField(3), "1"},
                                                   {GatewayField(4), "1"},
                                                   {Field::Mac, "00 0E 0C 0A FF 01"},
                                                   {Field::SoftwareIp, "192.168.1.5"},
                                                   {Field::SoftwarePort, "5051"},
                                                   {Field::TerminalId, "1"}};
    for (const auto& [f, t] : panel) view.SetText(f, t);
    // The same MAC as in the panel's Mac field. The tests vary the two separately, because the
    // field can still show a device after the selection is gone.
    state.selectedMac = test::Mac("00 0E 0C 0A FF 01");
    // One usable address means one copy of a change, which is why most tests here expect exactly
    // one payload.
    adapters.SetAddresses({"10.0.0.1"});
  }
  // A device answers the change with this command byte.
  void DeviceAnswers(std::uint8_t command) {
    // The reply goes to the store from within the send callback, so it is already there when
    // Alter() looks for a result and no test waits for it.
    endpoint.onSend = [this, command](const std::string&) {
      // The smallest reply these tests use: 20 bytes, all zero but the command at offset 16. 0x03
      // is reported as success and 0xFE as failure.
      Bytes reply(20, 0);
      reply[16] = command;
      store.HandleDatagram(reply);
    };
  }

  // As a member of the derived class it is built after the fakes in the base and before the
  // constructor body fills the panel. The tests therefore rely on Alter() reading fields,
  // selection and adapters when it is called, not when it is constructed.
  AlterRun change{Context()};
};

// WithParamInterface rather than TestWithParam: AlterTest already derives from testing::Test, and
// TestWithParam would bring in a second copy of that base.
class AlterCheckTest : public AlterTest, public testing::WithParamInterface<AlterCase> {};

// Each row is judged on four things: the exception that leaves Alter(), the message box, the whole
// panel, and the payload together with the selection.
TEST_P(AlterCheckTest, RefusesOrSendsAsTheFieldsSay) {
  const AlterCase& c = GetParam();
  for (const auto& [f, t] : c.typed) view.SetText(f, t);
  // Taken after typing and before Alter(), so the later comparison shows only what Alter() itself
  // changed.
  const auto before = view.texts;

  // Stays empty when nothing is thrown, so rows without a conversion error also prove that none
  // escaped. Alter() lets ConversionError through to its caller instead of showing a message.
  std::string error;
  try {
    change.Alter();
  } catch (const ConversionError& e) {
    error = e.what();
  }
  EXPECT_EQ(error, c.conversionError);
  // Nobody answers here: a change that was sent ends in the no-answer message.
  const char* shown = c.sent == Sent::Nothing ? c.message : kNoAnswer;
  // An empty text means no message box at all. A list holding one empty string would not equal the
  // empty list, so a blank box fails the test.
  EXPECT_EQ(dialogs.messages, shown[0] ? QStringList{shown} : QStringList{});

  // The complete map is compared, not just the reset group: a refused mask must leave the address,
  // gateway and software fields as typed.
  auto expected = before;
  for (const Field f : c.reset) expected[f] = "0";
  EXPECT_EQ(view.texts, expected) << "fields changed other than the refused group";

  switch (c.sent) {
    case Sent::Nothing:
      EXPECT_TRUE(endpoint.payloads.empty());
      EXPECT_EQ(state.selectedMac, test::Mac("00 0E 0C 0A FF 01"));  // still selected
      break;
    case Sent::Short:
      // ASSERT, not EXPECT, because the next line indexes the vector, which is undefined when it
      // is empty.
      ASSERT_EQ(endpoint.payloads.size(), 1u);
      // The short form stops after the mask: MAC at 20 to 25, address at 26 to 29, mask at 30 to
      // 33, which makes 34 bytes. The gateway would begin at 34.
      EXPECT_EQ(endpoint.payloads[0].size(), 34u);
      // Sending drops the selection even though nobody answered, so the same row cannot be changed
      // twice without being selected again.
      EXPECT_FALSE(state.selectedMac);
      break;
    case Sent::Full:
      ASSERT_EQ(endpoint.payloads.size(), 1u);
      EXPECT_EQ(endpoint.payloads[0].size(), 108u);
      EXPECT_FALSE(state.selectedMac);
      break;
  }
}

// A refused group is set back as a whole, not only its bad part, so one wrong octet clears all
// four fields.
const std::vector<Field> kIP = {IpField(1), IpField(2), IpField(3), IpField(4)};
const std::vector<Field> kMask = {MaskField(1), MaskField(2), MaskField(3), MaskField(4)};
const std::vector<Field> kGW = {GatewayField(1), GatewayField(2), GatewayField(3), GatewayField(4)};
// The trailing space belongs to these three texts. They are compared exactly, so trimming them
// here or in the program alone breaks the refusal rows.
const char* const kIPMsg = "The format of IP Address field is illegal ";
const char* const kMaskMsg = "The format of Sub Mask field is illegal ";
const char* const kGWMsg = "The format of Gateway field is illegal ";

INSTANTIATE_TEST_SUITE_P(
    Fields, AlterCheckTest,
    testing::Values(
        AlterCase{"Unchanged", {}, "", {}, Sent::Full},
        AlterCase{"AddressPartEmpty", {{IpField(2), ""}}, kIPMsg, kIP, Sent::Nothing},
        AlterCase{"AddressAllZero",
                  {{IpField(1), "0"}, {IpField(2), "0"}, {IpField(3), "0"}, {IpField(4), "0"}},
                  kIPMsg,
                  kIP,
                  Sent::Nothing},
        AlterCase{"AddressFirstZero", {{IpField(1), "0"}}, kIPMsg, kIP, Sent::Nothing},
        AlterCase{"AddressLastZero", {{IpField(4), "0"}}, kIPMsg, kIP, Sent::Nothing},
        AlterCase{"AddressFirstDoubleZero", {{IpField(1), "00"}}, kIPMsg, kIP, Sent::Nothing},
        AlterCase{"AddressOctet300", {{IpField(2), "300"}}, kIPMsg, kIP, Sent::Nothing},
        AlterCase{"AddressOctetMinusOne", {{IpField(3), "-1"}}, kIPMsg, kIP, Sent::Nothing},
        AlterCase{"AddressInnerZeros",
                  {{IpField(1), "10"},
                   {IpField(2), "0"},
                   {IpField(3), "0"},
                   {IpField(4), "1"},
                   {GatewayField(1), "10"},
                   {GatewayField(2), "0"},
                   {GatewayField(3), "0"},
                   {GatewayField(4), "254"}},
                  "",
                  {},
                  Sent::Full},
        AlterCase{"AddressLettersMeetTheConversionError",
                  {{IpField(2), "abc"}},
                  "",
                  {},
                  Sent::Nothing,
                  "'abc' is not a valid integer value"},
        AlterCase{"MaskFirstZero", {{MaskField(1), "0"}}, kMaskMsg, kMask, Sent::Nothing},
        AlterCase{"MaskAllZero",
                  {{MaskField(1), "0"}, {MaskField(2), "0"}, {MaskField(3), "0"}, {MaskField(4), "0"}},
                  kMaskMsg,
                  kMask,
                  Sent::Nothing},
        AlterCase{"MaskPartEmpty", {{MaskField(3), ""}}, kMaskMsg, kMask, Sent::Nothing},
        AlterCase{"MaskOctet256", {{MaskField(4), "256"}}, kMaskMsg, kMask, Sent::Nothing},
        AlterCase{"MaskLaterZeros", {{MaskField(2), "0"}, {MaskField(3), "0"}}, "", {}, Sent::Full},
        // A mask is ones, then zeros, wherever it is read: 255.0.255.0 is no mask.
        AlterCase{"MaskWithAHole", {{MaskField(2), "0"}}, kMaskMsg, kMask, Sent::Nothing},
        AlterCase{"AddressRefusedBeforeMask", {{IpField(1), "0"}, {MaskField(1), "0"}}, kIPMsg, kIP, Sent::Nothing},
        AlterCase{"GatewayZeroIsTheShortForm",
                  {{GatewayField(1), "0"}, {GatewayField(2), "0"}, {GatewayField(3), "0"}, {GatewayField(4), "0"}},
                  "",
                  {},
                  Sent::Short},
        AlterCase{"GatewayDoubleZeroIsTheShortForm",
                  {{GatewayField(1), "00"}, {GatewayField(2), "0"}, {GatewayField(3), "000"}, {GatewayField(4), "0"}},
                  "",
                  {},
                  Sent::Short},
        AlterCase{"GatewayZeroZeroZeroOne",
                  {{GatewayField(1), "0"}, {GatewayField(2), "0"}, {GatewayField(3), "0"}, {GatewayField(4), "1"}},
                  kGWMsg,
                  kGW,
                  Sent::Nothing},
        AlterCase{"GatewayZeroOneZeroZero",
                  {{GatewayField(1), "0"}, {GatewayField(2), "1"}, {GatewayField(3), "0"}, {GatewayField(4), "0"}},
                  kGWMsg,
                  kGW,
                  Sent::Nothing},
        AlterCase{"GatewayPartEmpty", {{GatewayField(2), ""}}, kGWMsg, kGW, Sent::Nothing},
        AlterCase{"GatewayOctet300", {{GatewayField(1), "300"}}, kGWMsg, kGW, Sent::Nothing},
        // A last part 0 is no reason to refuse a gateway (10.0.1.0 is a host of 10.0.0.0/16).
        AlterCase{"GatewayLastZeroIsFull",
                  {{IpField(1), "10"},
                   {IpField(2), "0"},
                   {IpField(3), "0"},
                   {MaskField(3), "0"},
                   {GatewayField(1), "10"},
                   {GatewayField(2), "0"},
                   {GatewayField(3), "1"},
                   {GatewayField(4), "0"}},
                  "",
                  {},
                  Sent::Full},
        AlterCase{"SoftwarePort70000",
                  {{Field::SoftwarePort, "70000"}},
                  "The Software Port must be a number from 0 to 65535.",
                  {},
                  Sent::Nothing},
        AlterCase{"TerminalIdMinusOne",
                  {{Field::TerminalId, "-1"}},
                  "The Terminal ID must be a number from 0 to 65535.",
                  {},
                  Sent::Nothing},
        AlterCase{"SoftwarePortEmptyStopsTheShortFormToo",
                  {{GatewayField(1), "0"},
                   {GatewayField(2), "0"},
                   {GatewayField(3), "0"},
                   {GatewayField(4), "0"},
                   {Field::SoftwarePort, ""}},
                  "",
                  {},
                  Sent::Nothing,
                  "'' is not a valid integer value"},
        AlterCase{
            "TerminalIdEmpty", {{Field::TerminalId, ""}}, "", {}, Sent::Nothing, "'' is not a valid integer value"},
        AlterCase{"SoftwareIpOf65Characters",
                  {{Field::SoftwareIp, QString(65, 'a')}},
                  "The Software IP can hold at most 64 characters.",
                  {},
                  Sent::Nothing},
        AlterCase{"SoftwareIpBeyondLatin1",
                  {{Field::SoftwareIp, QString::fromUtf8("сервер")}},
                  "The Software IP holds a character the device cannot store (only Latin-1 characters can be sent).",
                  {},
                  Sent::Nothing},
        AlterCase{"SoftwareIpOf64Characters", {{Field::SoftwareIp, QString(64, 'a')}}, "", {}, Sent::Full}),
    test::CaseName());

// Pins the byte offsets of the full form, using values that would come out differently under a
// wrong conversion.
TEST_F(AlterTest, SendsTheEditedSettingsInTheirFields) {
  // A leading zero does not mean octal: the octet must go out as 77, not 63.
  view.SetText(IpField(4), "077");
  view.SetText(Field::SoftwarePort, "6000");
  // One Latin-1 character outside ASCII, which must take one byte (0xF4); UTF-8 would take two and
  // shift the rest. The escape ends at F4 because t is not a hex digit.
  view.SetText(Field::SoftwareIp, QString::fromLatin1("h\xF4te"));
  // The top of the accepted range. Its two bytes are equal, so this field does not show the byte
  // order; the port does.
  view.SetText(Field::TerminalId, "65535");
  change.Alter();
  ASSERT_EQ(endpoint.payloads.size(), 1u);
  const Bytes& m = endpoint.payloads[0];
  EXPECT_EQ(Bytes(m.begin() + 20, m.begin() + 26), (Bytes{0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01}));
  // Address, mask and gateway follow one another, four bytes each, in the order they are typed.
  EXPECT_EQ(Bytes(m.begin() + 26, m.begin() + 38), (Bytes{192, 168, 1, 77, 255, 255, 255, 0, 192, 168, 1, 1}));
  // The high byte comes first: 0x17 * 256 + 0x70 = 5888 + 112 = 6000.
  EXPECT_EQ(Bytes(m.begin() + 38, m.begin() + 40), (Bytes{0x17, 0x70}));
  // The fifth byte checks that a zero follows the text. The field runs from 40 up to the terminal
  // ID at 104, which is 64 bytes and matches the limit of 64 characters.
  EXPECT_EQ(Bytes(m.begin() + 40, m.begin() + 45), (Bytes{'h', 0xF4, 't', 'e', 0x00}));
  EXPECT_EQ(Bytes(m.begin() + 104, m.begin() + 106), (Bytes{0xFF, 0xFF}));
}

// The change goes out once from every usable address, in list order; the 300 ms wait is one.
TEST_F(AlterTest, BroadcastsOnceFromEveryUsableAddressThenWaitsOnce) {
  adapters.SetAddresses({"10.0.0.1", "0.0.0.0", "10.0.1.1", "10.0.2.1"});
  change.Alter();
  EXPECT_EQ(endpoint.log, test::OneWaitLog({"10.0.0.1", "10.0.1.1", "10.0.2.1"}, "broadcast :5051", 1));
  // Three copies but a single sleep of 300 ms. A wait after each copy would give three entries.
  EXPECT_EQ(waits.sleeps, std::vector<int>{300});
}

// Replies to one change and the message they must lead to. An empty answers list is a silent
// device.
struct ResultCase {
  const char* name;
  std::vector<int> answers;  // command bytes the device sends, in order
  const char* shown;
};
DORIX_PRINTS_NAME(ResultCase)

class AlterResultTest : public AlterTest, public testing::WithParamInterface<ResultCase> {};

// All replies arrive during the one send, and each replaces the result before it: 03, 03, FE is
// reported as a failure although two accepts came first.
TEST_P(AlterResultTest, ReportsTheLastAnswer) {
  endpoint.onSend = [this](const std::string&) {
    for (const int command : GetParam().answers) {
      Bytes reply(20, 0);
      reply[16] = static_cast<std::uint8_t>(command);
      store.HandleDatagram(reply);
    }
  };
  change.Alter();
  EXPECT_EQ(dialogs.messages, GetParam().shown[0] ? QStringList{GetParam().shown} : QStringList{});
  // The stored result is cleared once reported, so it cannot pass for the answer to the next
  // change.
  EXPECT_EQ(store.AlterResult(), 0);
  // The selection goes after a refusal or silence too, not only after success.
  EXPECT_FALSE(state.selectedMac);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AlterResultTest,
    testing::Values(ResultCase{"Accepted", {0x03}, "Success ! Please Refresh Again After 5 Seconds !"},
                    ResultCase{"Refused", {0xFE}, "Failure !"},
                    ResultCase{"NoAnswer",
                               {},
                               "No device answered the change. It may not have been applied: "
                               "search again to check."},
                    ResultCase{"TwoAcceptsThenARefusal", {0x03, 0x03, 0xFE}, "Failure !"}),
    test::CaseName());

const char* const kSelectFirst = "Select a device in the table first: Alter sends the settings to the selected device.";

// Alter() has to clear the stored result before it sends. Otherwise the old accept would be shown
// as success for a device that said nothing.
TEST_F(AlterTest, AnswerFromBeforeTheChangeIsNotReportedAsItsResult) {
  store.SetAlterResult(ReplyStore::kAccepted);  // arrived during an earlier search
  change.Alter();                               // this time the device stays silent
  EXPECT_EQ(dialogs.messages, QStringList{kNoAnswer});
}

TEST_F(AlterTest, NothingSelectedSaysSoAndSendsNothing) {
  state.selectedMac.reset();
  view.SetText(Field::Mac, "");  // as a search leaves the panel
  // This address would be refused by itself, so getting kSelectFirst shows that the selection is
  // checked before the fields.
  view.SetText(IpField(1), "0");
  change.Alter();
  EXPECT_EQ(dialogs.messages, QStringList{kSelectFirst});
  EXPECT_EQ(view.Text(IpField(1)), "0");
  EXPECT_TRUE(endpoint.log.empty());
}

// The panel still shows the device, but its row is from before the change.
TEST_F(AlterTest, SecondClickAfterAChangeSaysTheTableIsFromBeforeIt) {
  DeviceAnswers(0x03);
  change.Alter();
  change.Alter();
  // Still one payload after two clicks: the second must stop before sending.
  EXPECT_EQ(endpoint.payloads.size(), 1u);
  EXPECT_EQ(dialogs.messages, (QStringList{"Success ! Please Refresh Again After 5 Seconds !",
                                           "The table is from before the change: search again (Refresh) once the "
                                           "device has restarted, then select it in the table."}));
}

TEST_F(AlterTest, WithoutUsableAddressNothingIsSentAndTheUserIsTold) {
  adapters.SetAddresses({"0.0.0.0"});
  change.Alter();
  EXPECT_TRUE(endpoint.payloads.empty());
  EXPECT_FALSE(state.selectedMac);
  EXPECT_EQ(dialogs.messages,
            QStringList{"The change was not sent: this computer has no IPv4 address to send it from."});
}

// One failing address does not stop the pass over the rest. The device's answer goes to the
// messages and the failed address to the errors, so neither hides the other.
TEST_F(AlterTest, AddressThatCannotBeUsedIsNamedAfterTheOutcomeOfTheOthers) {
  adapters.SetAddresses({"10.0.0.1", "10.0.1.1"});
  DeviceAnswers(0x03);
  endpoint.failOnSend = 0;  // the first address's pass
  change.Alter();
  // The failed send leaves no payload behind, so the single entry is the copy from 10.0.1.1.
  ASSERT_EQ(endpoint.payloads.size(), 1u);  // sent from the second address
  EXPECT_FALSE(state.selectedMac);
  EXPECT_EQ(dialogs.messages, QStringList{"Success ! Please Refresh Again After 5 Seconds !"});
  EXPECT_EQ(dialogs.errors, QStringList{"The change was not sent from these local addresses:\n\n"
                                        "10.0.0.1: send failed\n\nIt was sent from the others."});
}

// Here an address was tried and failed, so the selection stays and the user can click again. With
// no usable address at all, as in WithoutUsableAddressNothingIsSentAndTheUserIsTold, it is
// dropped.
TEST_F(AlterTest, SentFromNoAddressKeepsTheSelection) {
  endpoint.failOpen = true;
  change.Alter();
  EXPECT_EQ(state.selectedMac, test::Mac("00 0E 0C 0A FF 01"));
  // No kNoAnswer message either: no device was asked, so silence says nothing.
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.errors, QStringList{"The change was not sent from these local addresses:\n\n"
                                        "10.0.0.1: open failed\n\nNothing was sent."});
}

// Settings the table would mark amber are asked about first, in the marks' own words.
struct DoubtCase {
  // question is the full text of the box, including the closing request to send anyway, and is
  // compared exactly.
  const char* name;
  std::vector<std::pair<Field, QString>> typed;
  QString question;
};
DORIX_PRINTS_NAME(DoubtCase)

class AlterDoubtTest : public AlterTest, public testing::WithParamInterface<DoubtCase> {};

// Runs the same panel twice, first answering no and then yes. The second send works without
// retyping or selecting again, which proves that a no leaves everything ready for another try.
TEST_P(AlterDoubtTest, IsAskedFirstAndNoSendsNothingAndKeepsThePanel) {
  for (const auto& [f, t] : GetParam().typed) view.SetText(f, t);
  const auto panel = view.texts;
  change.Alter();
  // One box per click, even when a row raises two doubts.
  EXPECT_EQ(dialogs.questions, QStringList{GetParam().question});
  EXPECT_TRUE(endpoint.log.empty());
  EXPECT_EQ(view.texts, panel);
  EXPECT_EQ(state.selectedMac, test::Mac("00 0E 0C 0A FF 01"));
  dialogs.answerYes = true;
  change.Alter();
  EXPECT_EQ(endpoint.payloads.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, AlterDoubtTest,
    testing::Values(
        DoubtCase{"NetworkAddress",
                  {{IpField(4), "128"}, {MaskField(4), "128"}, {GatewayField(4), "129"}},
                  "Its address is the network address of 192.168.1.128/25, which no host may have. Give it a host "
                  "address of 192.168.1.128/25. Send the change anyway?"},
        DoubtCase{"BroadcastAddress",
                  {{IpField(4), "255"}},
                  "Its address is the broadcast address of 192.168.1.0/24, which no host may have. Give it a host "
                  "address of 192.168.1.0/24. Send the change anyway?"},
        DoubtCase{"GatewayOutside",
                  {{GatewayField(3), "7"}},
                  "Its gateway 192.168.7.1 is outside its own network 192.168.1.0/24, so it cannot reach other "
                  "networks. Give it a gateway in 192.168.1.0/24. Send the change anyway?"},
        DoubtCase{"Multicast",
                  {{IpField(1), "224"}, {GatewayField(1), "224"}},
                  "No device can have this address: 224.168.1.50 is a multicast address. Give it a host address of "
                  "its network. Send the change anyway?"},
        DoubtCase{"TwoAtOnce",
                  {{IpField(4), "255"}, {GatewayField(3), "7"}},
                  "Its address is the broadcast address of 192.168.1.0/24, which no host may have. Give it a host "
                  "address of 192.168.1.0/24.\nIts gateway 192.168.7.1 is outside its own network 192.168.1.0/24, "
                  "so it cannot reach other networks. Give it a gateway in 192.168.1.0/24.\n\nSend the change "
                  "anyway?"}),
    test::CaseName());

TEST_F(AlterTest, TheShortFormLeavesTheGatewayAndAsksNothingOfIt) {
  for (int i = 1; i <= 4; ++i) view.SetText(GatewayField(i), "0");
  change.Alter();
  EXPECT_TRUE(dialogs.questions.isEmpty());
  EXPECT_EQ(endpoint.payloads.size(), 1u);
}

// Before a change goes out: the new address must not be the computer's or another device's.
class ConflictTest : public AlterTest {
 protected:
  ConflictTest() {
    test::List(
        state, view.grid,
        {test::AsDevice(test::Device(1, {192, 168, 1, 50})), test::AsDevice(test::Device(2, {192, 168, 1, 60}))});
    adapters.SetAddresses({"192.168.1.9"});
    // Built from the adapters as they are now, so it has to come after SetAddresses. A test that
    // edits the adapters later must build it again.
    state.inventory.report = BuildInterfaceReport(adapters.adapters);
  }
};

TEST_F(ConflictTest, AnotherDevicesAddressIsAskedAboutAndNoSendsNothing) {
  view.SetText(IpField(4), "60");
  const auto panel = view.texts;
  change.Alter();
  EXPECT_EQ(dialogs.questions, QStringList{"192.168.1.60 is already the address of the device in row 2 "
                                           "(MAC 00 0E 0C 0A FF 02). Send the change anyway?"});
  EXPECT_TRUE(endpoint.log.empty());
  EXPECT_EQ(view.texts, panel);
  EXPECT_EQ(state.selectedMac, test::Mac("00 0E 0C 0A FF 01"));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A conflict is a warning, not a refusal: one yes is enough, and no second question follows.
TEST_F(ConflictTest, YesSendsAllTheSame) {
  view.SetText(IpField(4), "60");
  dialogs.answerYes = true;
  change.Alter();
  EXPECT_EQ(dialogs.questions.size(), 1);
  EXPECT_EQ(endpoint.payloads.size(), 1u);
}

TEST_F(ConflictTest, TheComputersOwnAddressIsAskedAbout) {
  view.SetText(IpField(4), "9");
  change.Alter();
  EXPECT_EQ(dialogs.questions,
            QStringList{"192.168.1.9 is already this computer's address (eth0). Send the change anyway?"});
  EXPECT_TRUE(endpoint.log.empty());
}

// A change names its device by MAC: one no device has could reach every device.
TEST_F(ConflictTest, AMacNoDeviceHasIsAskedAbout) {
  // Only the selection changes; the panel's Mac field keeps the usual MAC. The check must
  // therefore look at the MAC the change will name, not at the displayed text.
  for (const char* mac : {"FF FF FF FF FF FF", "00 00 00 00 00 00"}) {
    // The fake collects questions over both rounds, so without this the second round would count
    // two.
    dialogs.questions.clear();
    state.selectedMac = test::Mac(mac);
    change.Alter();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].startsWith(
        QString("This device reports the MAC %1, which no device has: a change named so could reach every device.\n")
            .arg(mac)))
        << dialogs.questions[0].toStdString();
    EXPECT_TRUE(endpoint.log.empty());
  }
}

// The list does hold this address, but under the selected MAC. A holder counts as a conflict only
// when it is another device.
TEST_F(ConflictTest, KeepingItsOwnAddressAsksNothing) {
  change.Alter();  // 192.168.1.50, the selected device's own
  EXPECT_TRUE(dialogs.questions.isEmpty());
  EXPECT_EQ(endpoint.payloads.size(), 1u);
}

TEST_F(ConflictTest, AnAdaptersGatewayIsAskedAboutByName) {
  adapters.adapters[0].gateways = {"192.168.1.3"_ip};
  // The report made in the constructor does not contain the new gateway, so it is built again.
  state.inventory.report = BuildInterfaceReport(adapters.adapters);
  view.SetText(IpField(4), "3");
  change.Alter();
  EXPECT_EQ(dialogs.questions, QStringList{"192.168.1.3 is already the gateway of eth0. Send the change anyway?"});
  EXPECT_TRUE(endpoint.log.empty());
}

TEST_F(ConflictTest, AHostOfTheNeighbourTableIsAskedAbout) {
  // The report needs no rebuilding here: it is made from adapters.adapters, and the neighbour
  // table is separate. The MAC belongs to no listed device, so this entry is a foreign host.
  adapters.neighbours = {{"192.168.1.70"_ip, test::Mac("00:11:22:33:44:55"), 2}};
  view.SetText(IpField(4), "70");
  change.Alter();
  EXPECT_EQ(dialogs.questions, QStringList{"192.168.1.70 is already in use by a host the computer has seen at "
                                           "192.168.1.70 (00:11:22:33:44:55). Send the change anyway?"});
  EXPECT_TRUE(endpoint.log.empty());
}

TEST_F(ConflictTest, TheDeviceItselfInTheNeighbourTableAsksNothing) {
  // The selected device's own MAC in lower case with colons, while the panel writes it in capitals
  // with spaces. The match must be by value, not by text.
  adapters.neighbours = {{"192.168.1.50"_ip, test::Mac("00:0e:0c:0a:ff:01"), 2}};
  change.Alter();
  EXPECT_TRUE(dialogs.questions.isEmpty());
  EXPECT_EQ(endpoint.payloads.size(), 1u);
}

}  // namespace
}  // namespace dorix

namespace dorix {
namespace {

// The change on values: a checked change in, how it went out, what the device answered.
struct OutcomeCase {
  const char* name;
  std::vector<std::string> addresses;
  std::vector<int> answers;  // command bytes the device sends to each copy, in order
  int failOnSend;            // the copy whose send fails, -1 for none
  // NotSent means there was no usable address to try. An empty optional means addresses were tried
  // and every one failed, so there is no outcome and the troubles tell the story.
  std::optional<AlterOutcome> outcome;
  bool sent;
  std::size_t troubles;
};
DORIX_PRINTS_NAME(OutcomeCase)

class SendChangeTest : public testing::TestWithParam<OutcomeCase>, protected test::FakeSystem {};

// Calls SendChange directly, without panel, selection or dialogs, so the result is checked as
// values instead of message texts.
TEST_P(SendChangeTest, GivesTheLastAnswerAndWhatCouldNotBeUsed) {
  const OutcomeCase& c = GetParam();
  adapters.SetAddresses(c.addresses);
  endpoint.failOnSend = c.failOnSend;
  // Replies follow only a copy that really goes out. In FirstAddressFailsTheSecondSends the accept
  // therefore comes from the second address's copy.
  endpoint.onSend = [&](const std::string&) {
    for (const int command : c.answers) {
      Bytes reply(20, 0);
      reply[16] = static_cast<std::uint8_t>(command);
      store.HandleDatagram(reply);
    }
  };
  store.SetAlterResult(ReplyStore::kAccepted);  // an answer from before the change never counts
  AlterSettings s;
  s.mac = test::Mac("00 0E 0C 0A FF 01");
  s.address = Ipv4Address(10, 0, 0, 50);
  s.mask = Ipv4Address(255, 255, 255, 0);
  const ChangeResult r = SendChange(Engine(), {s, AlterForm::Short}, {});
  EXPECT_EQ(r.outcome, c.outcome);
  EXPECT_EQ(r.sent, c.sent);
  // Qt's size() is signed and troubles is not; the cast avoids a comparison of mixed signs.
  EXPECT_EQ(static_cast<std::size_t>(r.Troubles().size()), c.troubles);
  // Must hold on every path, including those where nothing was sent, as the accept stored above
  // would otherwise survive.
  EXPECT_EQ(store.AlterResult(), ReplyStore::kNoAnswer);  // nothing left for the next change
  // Does nothing for rows without payloads; the sent flag covers those.
  for (const auto& p : endpoint.payloads) EXPECT_EQ(p.size(), 34u);
}

// NoUsableAddress and TheOnlyAddressFails list an accept on purpose: with no copy sent it is not
// delivered, and the accept stored beforehand must not be taken for an answer either.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SendChangeTest,
    testing::Values(
        OutcomeCase{"Accepted", {"10.0.0.1"}, {0x03}, -1, AlterOutcome::Accepted, true, 0},
        OutcomeCase{"Refused", {"10.0.0.1"}, {0xFE}, -1, AlterOutcome::Refused, true, 0},
        OutcomeCase{"NoAnswer", {"10.0.0.1"}, {}, -1, AlterOutcome::NoAnswer, true, 0},
        OutcomeCase{"TwoAcceptsThenARefusal", {"10.0.0.1"}, {0x03, 0x03, 0xFE}, -1, AlterOutcome::Refused, true, 0},
        OutcomeCase{"NoUsableAddress", {"0.0.0.0"}, {0x03}, -1, AlterOutcome::NotSent, false, 0},
        OutcomeCase{
            "FirstAddressFailsTheSecondSends", {"10.0.0.1", "10.0.1.1"}, {0x03}, 0, AlterOutcome::Accepted, true, 1},
        OutcomeCase{"TheOnlyAddressFails", {"10.0.0.1"}, {0x03}, 0, std::nullopt, false, 1}),
    test::CaseName());

}  // namespace
}  // namespace dorix
