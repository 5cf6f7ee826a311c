#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

#include "protocol/ByteCodec.h"
#include "protocol/Datagram.h"
#include "protocol/MacAddress.h"
#include "protocol/Messages.h"
#include "tests/Bytes.h"

namespace dorix {
namespace {

using test::Bytes;
using test::Cat;
using test::Fill;
using test::Text;
using test::Zeros;

// Fifteen characters and the NUL make 16 bytes, which is why the command byte sits at offset 16 in
// the messages below.
const Bytes kMagic = Cat({Text("TARVO TECH INC."), {0x00}});

// The five zeros are the signature's closing NUL, the command and three reserved bytes, so the
// request is 15 + 5 = 20 bytes long.
TEST(SearchRequestTest, IsTheSignatureFollowedByFiveZeroBytes) {
  const Bytes expected = Cat({
      kMagic,              // signature
      {0x00},              // command: search
      {0x00, 0x00, 0x00},  // reserved
  });
  const auto request = SearchRequest();
  EXPECT_EQ(Bytes(request.begin(), request.end()), expected);
}

// A valid change from which the tests below start, altering just the field they examine. Port 5051
// is 0x13BB, two different bytes, so a swapped order would show.
AlterSettings SampleSettings() {
  AlterSettings s;
  s.mac = {0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01};
  s.address = {192, 168, 0, 66};
  s.mask = {255, 255, 255, 0};
  s.gateway = {192, 168, 0, 1};
  s.softwarePort = 5051;
  s.softwareIp = "10.0.0.5";
  s.terminalId = 1;
  return s;
}

TEST(AlterRequestTest, FullFormCarriesEveryFieldAtItsOffset) {
  const Bytes expected = Cat({
      kMagic,                                // 0   signature
      {0x02},                                // 16  command: alter
      {0x00, 0x00, 0x00},                    // 17  reserved
      {0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01},  // 20  target MAC
      {192, 168, 0, 66},                     // 26  new address
      {255, 255, 255, 0},                    // 30  new mask
      {192, 168, 0, 1},                      // 34  new gateway
      {0x13, 0xBB},                          // 38  Software Port 5051
      Text("10.0.0.5"),
      Zeros(64 - 8),  // 40  Software IP, NUL and zeros to 103
      {0x00, 0x01},   // 104 Terminal ID 1
      {0x00, 0x00},   // 106 reserved
  });
  ASSERT_EQ(expected.size(), 108u);
  EXPECT_EQ(AlterRequest(SampleSettings(), AlterForm::Full), expected);
}

// The cut falls just before the gateway: 16 signature, 4 command and reserved, 6 MAC, 4 address
// and 4 mask bytes make 34. Gateway, ports and texts are therefore absent from the short form.
TEST(AlterRequestTest, ShortFormIsTheFirst34BytesEndingWithTheLastMaskOctet) {
  const Bytes full = AlterRequest(SampleSettings(), AlterForm::Full);
  const Bytes shortForm = AlterRequest(SampleSettings(), AlterForm::Short);
  ASSERT_EQ(shortForm.size(), 34u);
  EXPECT_EQ(shortForm, Bytes(full.begin(), full.begin() + 34));
  EXPECT_EQ(shortForm.back(), 0);  // fourth octet of 255.255.255.0
}

struct Field16Case {
  const char* name;
  std::uint16_t value;
  std::uint8_t high, low;
};
DORIX_PRINTS_NAME(Field16Case)

class AlterField16Test : public testing::TestWithParam<Field16Case> {};

// Both 16-bit fields get the same value, so one case checks both offsets. 5051 is 0x13 * 256 +
// 0xBB, that is 4864 + 187, and 0x13 goes first.
TEST_P(AlterField16Test, StoresHighThenLowByte) {
  const Field16Case& c = GetParam();
  AlterSettings s = SampleSettings();
  s.softwarePort = c.value;
  s.terminalId = c.value;
  const Bytes m = AlterRequest(s, AlterForm::Full);
  EXPECT_EQ(m[38], c.high);
  EXPECT_EQ(m[39], c.low);
  EXPECT_EQ(m[104], c.high);
  EXPECT_EQ(m[105], c.low);
}

INSTANTIATE_TEST_SUITE_P(Values, AlterField16Test,
                         testing::Values(Field16Case{"Port5051", 5051, 0x13, 0xBB}, Field16Case{"One", 1, 0x00, 0x01},
                                         Field16Case{"Zero", 0, 0x00, 0x00}, Field16Case{"Max", 65535, 0xFF, 0xFF}),
                         test::CaseName());

// A change carries values, never numbers out of their range: an octet or a 16-bit field that
// a text gave too large is refused before a change exists (CheckAlter), so no rule here has to
// cut it down.
static_assert(std::is_same_v<decltype(AlterSettings::address), Ipv4Address>);
static_assert(std::is_same_v<decltype(AlterSettings::mac), MacAddress>);
static_assert(std::is_same_v<decltype(AlterSettings::softwarePort), std::uint16_t>);
static_assert(std::is_same_v<decltype(AlterSettings::terminalId), std::uint16_t>);

// With no text the zeros must fill all of 40 to 103, not just the first byte, and the two reserved
// bytes at the end stay zero as well.
TEST(AlterRequestTest, EmptySoftwareIpLeavesTheWholeFieldZero) {
  AlterSettings s = SampleSettings();
  s.softwareIp.clear();
  const Bytes m = AlterRequest(s, AlterForm::Full);
  EXPECT_EQ(Bytes(m.begin() + 40, m.begin() + 104), Zeros(64));
  EXPECT_EQ(m[106], 0);
  EXPECT_EQ(m[107], 0);
}

// 64 bytes are the longest text allowed. No room is left for a NUL, so a reader has to stop at the
// field's width, or it would run on into the Terminal ID.
TEST(AlterRequestTest, SoftwareIpOf64BytesFillsTheFieldWithoutNul) {
  AlterSettings s = SampleSettings();
  s.softwareIp = std::string(64, 'a');
  const Bytes m = AlterRequest(s, AlterForm::Full);
  ASSERT_EQ(m.size(), 108u);
  EXPECT_EQ(Bytes(m.begin() + 40, m.begin() + 104), Fill(64, 'a'));
  EXPECT_EQ(m[104], 0x00);  // Terminal ID 1 follows directly
  EXPECT_EQ(m[105], 0x01);
}

// The short form does not carry the Software IP, yet a text of 65 bytes is refused there too. The
// limit belongs to the settings, not to the form chosen.
TEST(AlterRequestTest, RefusesSoftwareIpLongerThanItsField) {
  AlterSettings s = SampleSettings();
  s.softwareIp = std::string(65, 'a');
  EXPECT_THROW(AlterRequest(s, AlterForm::Full), std::length_error);
  EXPECT_THROW(AlterRequest(s, AlterForm::Short), std::length_error);
}

// The text is raw bytes, not UTF-8, so nothing may be converted on the way. The fourth byte
// compared is the zero that follows the text, which shows that three bytes did not grow into more.
TEST(AlterRequestTest, SoftwareIpBytesAbove127PassUnchanged) {
  AlterSettings s = SampleSettings();
  s.softwareIp = "\xE9\xFF\x80";
  const Bytes m = AlterRequest(s, AlterForm::Full);
  EXPECT_EQ(Bytes(m.begin() + 40, m.begin() + 44), (Bytes{0xE9, 0xFF, 0x80, 0x00}));
}

// --- classification ---------------------------------------------------------------------

struct ClassifyCase {
  const char* name;
  std::size_t length;
  int command;  // byte 16, where the datagram has one; -1 leaves it 0x01
  DatagramKind expected;
  int secondCommand = -1;  // byte 16 of the second record
};
DORIX_PRINTS_NAME(ClassifyCase)

class ClassifyTest : public testing::TestWithParam<ClassifyCase> {};

// Filling with 0x01 gives byte 16 the record command unless the case sets another. The first write
// is guarded because short datagrams have no byte 16. The second is not, so a case that sets
// secondCommand needs a length of at least 529.
TEST_P(ClassifyTest, SortsByLengthAndCommandByte) {
  const ClassifyCase& c = GetParam();
  Bytes d(c.length, 0x01);
  if (c.command >= 0 && c.length > 16) d[16] = static_cast<std::uint8_t>(c.command);
  if (c.secondCommand >= 0) d[512 + 16] = static_cast<std::uint8_t>(c.secondCommand);
  EXPECT_EQ(Classify(d), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Datagrams, ClassifyTest,
                         testing::Values(ClassifyCase{"Empty", 0, -1, DatagramKind::Ignore},
                                         ClassifyCase{"SixteenBytesWithoutCommand", 16, -1, DatagramKind::Ignore},
                                         ClassifyCase{"SixteenBytesOfAccept", 16, 0x03, DatagramKind::Ignore},
                                         ClassifyCase{"SeventeenBytesAccepted", 17, 0x03, DatagramKind::Accepted},
                                         ClassifyCase{"SeventeenBytesRefused", 17, 0xFE, DatagramKind::Refused},
                                         ClassifyCase{"TwentyBytesRefused", 20, 0xFE, DatagramKind::Refused},
                                         ClassifyCase{"TwentyBytesOtherCommand", 20, 0x00, DatagramKind::Ignore},
                                         ClassifyCase{"OneShortOfRecord", 511, 0x01, DatagramKind::Ignore},
                                         ClassifyCase{"Record", 512, 0x01, DatagramKind::OneRecord},
                                         ClassifyCase{"RecordSizedAccept", 512, 0x03, DatagramKind::Accepted},
                                         ClassifyCase{"RecordSizedRefusal", 512, 0xFE, DatagramKind::Refused},
                                         ClassifyCase{"OneOverRecord", 513, 0x01, DatagramKind::Ignore},
                                         ClassifyCase{"SixHundred", 600, 0x01, DatagramKind::Ignore},
                                         ClassifyCase{"OneShortOfTwo", 1023, 0x01, DatagramKind::Ignore},
                                         ClassifyCase{"TwoRecords", 1024, 0x01, DatagramKind::TwoRecords},
                                         ClassifyCase{"SecondCommandByteNotTested", 1024, 0x01,
                                                      DatagramKind::TwoRecords, 0x03},
                                         ClassifyCase{"FirstCommandByteDecidesPair", 1024, 0xFE, DatagramKind::Refused},
                                         ClassifyCase{"OverLongCutToTwo", 1500, 0x01, DatagramKind::TwoRecords},
                                         ClassifyCase{"LargestUdpPayload", 65507, 0x01, DatagramKind::TwoRecords},
                                         ClassifyCase{"OverLongAccept", 1500, 0x03, DatagramKind::Accepted}),
                         test::CaseName());

// Replies and ignored datagrams count zero records, so a loop over the count reads nothing from
// them.
TEST(RecordCountTest, FollowsTheKind) {
  EXPECT_EQ(RecordCount(DatagramKind::OneRecord), 1);
  EXPECT_EQ(RecordCount(DatagramKind::TwoRecords), 2);
  EXPECT_EQ(RecordCount(DatagramKind::Accepted), 0);
  EXPECT_EQ(RecordCount(DatagramKind::Refused), 0);
  EXPECT_EQ(RecordCount(DatagramKind::Ignore), 0);
}

// --- record reading ---------------------------------------------------------------------

// A record written byte by byte at the layout's offsets, independent of the encoder.
Bytes SampleRecordBytes() {
  // The filler is neither zero nor a letter, so a field read from a wrong offset does not pass by
  // chance.
  Bytes r(512, 0xEE);  // bytes the program does not interpret
  r[16] = 0x01;
  // The whole text field is cleared first. Otherwise the model name would run on into the 0xEE
  // filler for lack of a NUL.
  std::fill(r.begin() + 52, r.begin() + 84, 0x00);
  const std::string model = "DORIX-100";
  std::copy(model.begin(), model.end(), r.begin() + 52);
  const Bytes fields = Cat({
      {192, 168, 0, 66},                     // 84  address
      {255, 255, 255, 0},                    // 88  mask
      {192, 168, 0, 1},                      // 92  gateway
      {0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01},  // 96  MAC
      {0x1F, 0x90},                          // 102 WEB Port 8080
  });
  // The five fields take 20 bytes, 84 to 103. Bytes 104 to 107 keep the filler, because the
  // Software Port starts only at 108.
  std::copy(fields.begin(), fields.end(), r.begin() + 84);
  r[108] = 0x13;  // Software Port 5051
  r[109] = 0xBB;
  std::fill(r.begin() + 110, r.begin() + 174, 0x00);
  const std::string sip = "10.0.0.5";
  std::copy(sip.begin(), sip.end(), r.begin() + 110);
  r[174] = 0xFF;  // Terminal ID 65535
  r[175] = 0xFF;
  return r;
}

TEST(DeviceRecordTest, ReadsEveryFieldAtItsOffset) {
  // The bytes are a temporary that is gone after this statement, so the checks below depend on the
  // record holding its own copies of the texts.
  const auto rec = TryReadDeviceRecord(std::span<const std::uint8_t>(SampleRecordBytes()));
  ASSERT_TRUE(rec.has_value());
  EXPECT_EQ(rec->modelName, "DORIX-100");
  EXPECT_EQ(rec->address, (Ipv4Address{192, 168, 0, 66}));
  EXPECT_EQ(rec->mask, (Ipv4Address{255, 255, 255, 0}));
  EXPECT_EQ(rec->gateway, (Ipv4Address{192, 168, 0, 1}));
  EXPECT_EQ(rec->mac, (MacAddress{0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01}));
  EXPECT_EQ(rec->webPort, 8080);
  EXPECT_EQ(rec->softwarePort, 5051);
  EXPECT_EQ(rec->softwareIp, "10.0.0.5");
  EXPECT_EQ(rec->terminalId, 65535);  // unsigned, not -1
}

struct TextFieldCase {
  const char* name;
  std::size_t offset, width;
  Bytes field;  // written at offset; the bytes after the field are 'X'
  std::string expected;
  bool model;  // model name, else Software IP
};
DORIX_PRINTS_NAME(TextFieldCase)

class TextFieldTest : public testing::TestWithParam<TextFieldCase> {};

// Everything outside the field is 'X', so reading one byte too many turns 32 times 'M' into a text
// ending in 'X'. The field's width must end the text when no NUL does.
TEST_P(TextFieldTest, StopsAtTheFirstNulOrTheFieldsEnd) {
  const TextFieldCase& c = GetParam();
  Bytes r(512, 'X');
  std::copy(c.field.begin(), c.field.end(), r.begin() + static_cast<std::ptrdiff_t>(c.offset));
  const auto rec = TryReadDeviceRecord(std::span<const std::uint8_t>(r));
  ASSERT_TRUE(rec.has_value());
  EXPECT_EQ(c.model ? rec->modelName : rec->softwareIp, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, TextFieldTest,
    testing::Values(TextFieldCase{"ModelFullWidthWithoutNul", 52, 32, Fill(32, 'M'), std::string(32, 'M'), true},
                    TextFieldCase{"ModelNulFirst", 52, 32, Cat({{0x00}, Fill(31, 'M')}), "", true},
                    TextFieldCase{"ModelStopsAtNul", 52, 32, Cat({Text("AB"), {0x00}, Text("CD")}), "AB", true},
                    TextFieldCase{"SoftwareIpFullWidthWithoutNul", 110, 64, Fill(64, 'S'), std::string(64, 'S'), false},
                    TextFieldCase{"SoftwareIpNulFirst", 110, 64, Zeros(64), "", false},
                    TextFieldCase{"HighBytesKept", 110, 64, Cat({{0xE9, 0xFF, 0x80}, {0x00}}), "\xE9\xFF\x80", false}),
    test::CaseName());

// 1024 bytes are a valid datagram of two records but not a record, so the caller must hand over
// each half of 512 bytes by itself. At 175 bytes just the second byte of the Terminal ID, at
// offset 175, would be missing among the fields read.
TEST(DeviceRecordTest, ReadsOnlyExactlyOneRecordsWorth) {
  for (const std::size_t n : {0u, 1u, 175u, 511u, 513u, 1024u}) {
    const Bytes b(n, 0x01);
    EXPECT_FALSE(TryReadDeviceRecord(std::span<const std::uint8_t>(b)).has_value()) << n;
  }
}

// --- both directions: what one side writes, the other reads back -------------------------

struct RecordTrip {
  const char* name;
  DeviceRecord record;
};
DORIX_PRINTS_NAME(RecordTrip)

DeviceRecord Record(std::string model, Ipv4Address ip, MacAddress mac, std::uint16_t web, std::uint16_t sport,
                    std::string sip, std::uint16_t tid) {
  DeviceRecord r;
  r.modelName = std::move(model);
  r.address = ip;
  r.mask = {255, 255, 255, 0};
  r.gateway = Ipv4Address((ip.Number() & 0xFFFFFF00u) | 1);
  r.mac = mac;
  r.webPort = web;
  r.softwarePort = sport;
  r.softwareIp = std::move(sip);
  r.terminalId = tid;
  return r;
}

class RecordRoundTripTest : public testing::TestWithParam<RecordTrip> {};

// The writer has to set the command byte as well as the fields. Classify proves that, since it
// would not call the bytes one record if they carried a reply's command.
TEST_P(RecordRoundTripTest, WhatTheDeviceWritesIsReadBackUnchanged) {
  const auto bytes = WriteDeviceRecord(GetParam().record);
  EXPECT_EQ(Classify(bytes), DatagramKind::OneRecord);
  EXPECT_EQ(ReadDeviceRecord(bytes), GetParam().record);
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordRoundTripTest,
    testing::Values(RecordTrip{"Typical", Record("DORIX-100", {192, 168, 0, 66}, {0, 0x0E, 0x0C, 0x0A, 0xFF, 1}, 80,
                                                 5051, "10.0.0.5", 7)},
                    RecordTrip{"AllZero", DeviceRecord{}},
                    RecordTrip{
                        "TextsFillTheirFieldsWithoutNul",
                        Record(std::string(32, 'M'), {10, 0, 0, 1}, {1, 2, 3, 4, 5, 6}, 1, 2, std::string(64, 'S'), 3)},
                    RecordTrip{"BytesAbove127", Record("caf\xE9", {10, 0, 0, 1}, {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA},
                                                       8080, 6000, "h\xF4te", 42)},
                    RecordTrip{"LargestNumbers", Record("X", {255, 255, 255, 255}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                                        65535, 65535, "", 65535)}),
    test::CaseName());

// One byte over the 32 of the model field. The writer throws rather than cutting the text, because
// a shortened name would read back as a different one.
TEST(RecordWriterTest, RefusesATextLongerThanItsField) {
  EXPECT_THROW(WriteDeviceRecord(Record(std::string(33, 'M'), {}, {}, 0, 0, "", 0)), std::length_error);
}

struct AlterTrip {
  const char* name;
  AlterSettings settings;
  AlterForm form;
  // Held apart from the settings because the short form loses part of them: what was set and what
  // arrives are then not the same.
  AlterContent read;
};
DORIX_PRINTS_NAME(AlterTrip)

class AlterRoundTripTest : public testing::TestWithParam<AlterTrip> {};

TEST_P(AlterRoundTripTest, WhatTheProgramSendsIsWhatTheDeviceReads) {
  EXPECT_EQ(ReadAlterRequest(AlterRequest(GetParam().settings, GetParam().form)), GetParam().read);
}

AlterSettings Settings(Ipv4Address ip, std::uint16_t sport, std::string sip, std::uint16_t tid) {
  AlterSettings s;
  s.mac = {0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01};
  s.address = ip;
  s.mask = {255, 255, 255, 0};
  s.gateway = Ipv4Address((ip.Number() & 0xFFFFFF00u) | 1);
  s.softwarePort = sport;
  s.softwareIp = std::move(sip);
  s.terminalId = tid;
  return s;
}

AlterContent Content(Ipv4Address ip, std::optional<AlterContent::Full> full) {
  // MAC and mask repeat the constants in Settings, and the two must be changed together. An empty
  // full part stands for the short form, which has no gateway, Software Port, Software IP or
  // Terminal ID.
  return AlterContent{{0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01}, ip, {255, 255, 255, 0}, std::move(full)};
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AlterRoundTripTest,
    testing::Values(AlterTrip{"Full", Settings({10, 0, 0, 5}, 5051, "10.0.0.200", 7), AlterForm::Full,
                              Content({10, 0, 0, 5}, AlterContent::Full{{10, 0, 0, 1}, 5051, "10.0.0.200", 7})},
                    AlterTrip{"ShortCarriesAddressAndMaskOnly", Settings({10, 0, 0, 5}, 5051, "10.0.0.200", 7),
                              AlterForm::Short, Content({10, 0, 0, 5}, std::nullopt)},
                    AlterTrip{
                        "SoftwareIpOf64Bytes", Settings({10, 0, 0, 5}, 1, std::string(64, 'a'), 65535), AlterForm::Full,
                        Content({10, 0, 0, 5}, AlterContent::Full{{10, 0, 0, 1}, 1, std::string(64, 'a'), 65535})},
                    AlterTrip{"HighestOctets", Settings({255, 255, 0, 5}, 0, "", 0), AlterForm::Full,
                              Content({255, 255, 0, 5}, AlterContent::Full{{255, 255, 0, 1}, 0, "", 0})}),
    test::CaseName());

// Each variant breaks a valid 108-byte change in one place: 109 or 107 bytes, the search command,
// a changed letter, or no NUL at offset 15. The NUL is thus part of the signature, and only the
// two exact lengths, 34 and 108, can pass.
TEST(AlterRequestReaderTest, TakesOnlyAChangeOfEitherLengthWithItsSignature) {
  Bytes m = AlterRequest(Settings({10, 0, 0, 5}, 5051, "", 1), AlterForm::Full);
  Bytes longer = m;
  longer.push_back(0);
  Bytes shorter(m.begin(), m.end() - 1);
  Bytes wrongCommand = m;
  wrongCommand[16] = 0x00;
  Bytes wrongSignature = m;
  wrongSignature[3] = 'x';
  Bytes noNul = m;
  noNul[15] = '!';
  for (const Bytes& b : {longer, shorter, wrongCommand, wrongSignature, noNul, Bytes{}}) {
    EXPECT_FALSE(ReadAlterRequest(b).has_value()) << b.size();
  }
}

// Ties the writer of replies to the sorter of datagrams, so the two must agree on the command
// bytes. A reply must also not pass for a search, or a device would answer it.
TEST(AlterReplyTest, IsSortedAsTheAnswerItIs) {
  EXPECT_EQ(Classify(AlterReply(true)), DatagramKind::Accepted);
  EXPECT_EQ(Classify(AlterReply(false)), DatagramKind::Refused);
  const auto search = SearchRequest();
  EXPECT_TRUE(IsSearchRequest(search));
  EXPECT_FALSE(IsSearchRequest(AlterReply(true)));
}

// A read that does not fit gives no value, while a write that does not fit throws. U16(3) has its
// first byte inside the four but needs byte 4 as well, so it fails as a whole.
TEST(ByteCodecTest, NothingIsReadOrWrittenPastTheEnd) {
  const Bytes four = {1, 2, 3, 4};
  const ByteReader in(four);
  EXPECT_EQ(in.U16(2), 0x0304);
  EXPECT_FALSE(in.U16(3).has_value());
  EXPECT_FALSE(in.U8(4).has_value());
  EXPECT_FALSE(in.Array<4>(1).has_value());
  EXPECT_FALSE(in.Text(2, 3).has_value());
  // Added naively, the offset and the width wrap to 1, which looks as if it lay inside the four
  // bytes.
  EXPECT_FALSE(in.Text(std::size_t(-1), 2).has_value());  // no wrap-around
  Bytes out(4, 0xAA);
  ByteWriter w(out);
  EXPECT_THROW(w.U16(3, 1), std::out_of_range);
  EXPECT_THROW(w.Text(1, 4, "x"), std::out_of_range);
  // The two errors differ on purpose: here the field lies inside the buffer and the text is too
  // long for it, while above the field itself reaches past the end.
  EXPECT_THROW(w.Text(0, 2, "abc"), std::length_error);
  w.Text(0, 3, "ab");
  // Byte 3 still being 0xAA shows two things: the refused writes that would have reached it left
  // nothing behind, and the padding of "ab" stops at the field's three bytes.
  EXPECT_EQ(out, (Bytes{'a', 'b', 0, 0xAA}));
}

// --- texts --------------------------------------------------------------------------------

TEST(MacAddressTest, TextIsUpperCaseHexPairsJoinedBySingleBlanks) {
  EXPECT_EQ(MacAddress(0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01).Text(), "00 0E 0C 0A FF 01");
  EXPECT_EQ(MacAddress(0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F).Text(), "0A 0B 0C 0D 0E 0F");
  EXPECT_EQ(MacAddress().Text(), "00 00 00 00 00 00");
  // Each octet keeps its leading zero, so the length is constant: six pairs and five blanks make
  // 17 characters.
  EXPECT_EQ(MacAddress(0x0A, 0, 0, 0, 0, 0).Text().size(), MacAddress::kTextLength);
  EXPECT_EQ(MacAddress(0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01).ColonText(), "00:0e:0c:0a:ff:01");
}

// Labels, spreadsheets, the neighbour table and the table itself write a MAC in different ways;
// each is read, and nothing else is.
TEST(MacAddressTest, ReadsEveryUsualFormAndNothingElse) {
  const MacAddress mac(0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01);
  const std::pair<const char*, std::optional<MacAddress>> cases[] = {{"00 0E 0C 0A FF 01", mac},
                                                                     {"00:0e:0c:0a:ff:01", mac},
                                                                     {"00-0E-0C-0A-FF-01", mac},
                                                                     {"000E0C0AFF01", mac},
                                                                     {"000e0c0aff01", mac},
                                                                     {"00:0E 0C:0A:FF:01", std::nullopt},
                                                                     {"00 0E 0C 0A FF", std::nullopt},
                                                                     {"00 0E 0C 0A FF 01 ", std::nullopt},
                                                                     {" 00 0E 0C 0A FF 01", std::nullopt},
                                                                     {"00.0E.0C.0A.FF.01", std::nullopt},
                                                                     {"0G 0E 0C 0A FF 01", std::nullopt},
                                                                     {"0 0E 0C 0A FF 011", std::nullopt},
                                                                     {"000E0C0AFF0", std::nullopt},
                                                                     {"", std::nullopt}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(MacAddress::Read(text), expected) << text;
}

TEST(MacAddressTest, NoDevicesOwnAddresses) {
  EXPECT_TRUE(MacAddress(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF).IsBroadcast());
  EXPECT_TRUE(MacAddress().IsZero());
  EXPECT_FALSE(MacAddress(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE).IsBroadcast());
  EXPECT_FALSE(MacAddress(0, 0, 0, 0, 0, 1).IsZero());
  // One MAC, one key: every map by device relies on it.
  EXPECT_EQ(std::hash<MacAddress>{}(*MacAddress::Read("00:0e:0c:0a:ff:01")),
            std::hash<MacAddress>{}(*MacAddress::Read("00 0E 0C 0A FF 01")));
  // The first octet weighs most. Comparing from the last octet would turn this pair round, since 1
  // is greater than 0 there.
  EXPECT_LT(MacAddress(0, 0, 0, 0, 0, 1), MacAddress(0, 0, 0, 0, 1, 0));
}

}  // namespace
}  // namespace dorix
