// The network rules an installer relies on, and where each device answered.
#include <gtest/gtest.h>

#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "commissioning/AddressHolders.h"
#include "commissioning/FreeAddress.h"
#include "devices/DeviceList.h"
#include "devices/NetworkRules.h"
#include "search/ReplyStore.h"
#include "session/Selection.h"
#include "table/DeviceTable.h"
#include "table/ModelGrid.h"
#include "tests/Bytes.h"
#include "tests/Listing.h"
#include "tests/Records.h"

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

const char* const kOutside =
    "Outside 10.77.1.0/24, the network of eth0: its web page cannot open from this computer. "
    "Give it an address in 10.77.1.0/24.";

INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceRulesTest,
    testing::Values(
        RuleCase{"Inside", "10.77.1.21", "255.255.255.0", "10.77.1.1", "10.77.1.1/24", {}},
        RuleCase{"NoGatewayIsFine", "10.77.1.21", "255.255.255.0", "0.0.0.0", "10.77.1.1/24", {}},
        RuleCase{"FactoryAddressOutside", "192.168.0.66", "255.255.255.0", "192.168.0.1", "10.77.1.1/24", {kOutside}},
        RuleCase{"OutsideAndGatewayOutsideItsOwn",
                 "192.168.0.66",
                 "255.255.255.0",
                 "10.77.1.1",
                 "10.77.1.1/24",
                 {kOutside, "Its gateway 10.77.1.1 is outside its own network 192.168.0.0/24"}},
        RuleCase{"MaskNotContiguous",
                 "10.77.1.21",
                 "255.0.255.0",
                 "10.77.1.1",
                 "10.77.1.1/24",
                 {"Its subnet mask 255.0.255.0 is not contiguous"}},
        RuleCase{"NetworkAddress",
                 "10.77.1.0",
                 "255.255.255.0",
                 "10.77.1.1",
                 "10.77.1.1/24",
                 {"Its address is the network address of 10.77.1.0/24"}},
        RuleCase{"BroadcastAddress",
                 "10.77.1.255",
                 "255.255.255.0",
                 "10.77.1.1",
                 "10.77.1.1/24",
                 {"Its address is the broadcast address of 10.77.1.0/24"}},
        RuleCase{"WiderDeviceMaskStillInside", "10.77.1.21", "255.255.0.0", "10.77.0.1", "10.77.1.1/24", {}},
        RuleCase{"Slash31HasNoNetworkOrBroadcast", "10.77.1.0", "255.255.255.254", "0.0.0.0", "10.77.1.1/24", {}},
        RuleCase{"Slash31GatewayIsItsPeer", "10.77.1.1", "255.255.255.254", "10.77.1.0", "10.77.1.1/24", {}},
        RuleCase{"Slash32IsItsOwnNetwork", "10.77.1.21", "255.255.255.255", "0.0.0.0", "10.77.1.1/24", {}},
        RuleCase{"Slash32WithAGatewayReachesNoGateway",
                 "10.77.1.21",
                 "255.255.255.255",
                 "10.77.1.1",
                 "10.77.1.1/24",
                 {"Its subnet mask 255.255.255.255 leaves no room for its gateway 10.77.1.1"}},
        RuleCase{"GatewayIsItsOwnAddress",
                 "10.77.1.21",
                 "255.255.255.0",
                 "10.77.1.21",
                 "10.77.1.1/24",
                 {"Its gateway is its own address"}},
        RuleCase{"HeardOnASlash32", "10.77.1.21", "255.255.255.0", "0.0.0.0", "10.77.1.21/32", {}},
        // A tunnel's /32 is the computer's own address: no device is told to take one in it.
        RuleCase{"BehindAPointToPointLink", "10.211.7.50", "255.255.255.0", "0.0.0.0", "10.211.9.1/32", {}},
        RuleCase{"GatewayAtTheBroadcastAddress",
                 "10.77.1.21",
                 "255.255.255.0",
                 "10.77.1.255",
                 "10.77.1.1/24",
                 {"Its gateway 10.77.1.255 is the broadcast address of 10.77.1.0/24"}},
        RuleCase{"GatewayAtTheNetworkAddress",
                 "10.77.1.21",
                 "255.255.255.0",
                 "10.77.1.0",
                 "10.77.1.1/24",
                 {"Its gateway 10.77.1.0 is the network address of 10.77.1.0/24"}}),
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
    testing::Values(
        FreeCase{"FirstHost", "10.77.1.1/24", {}, "10.77.1.1"},
        FreeCase{"SkipsTheComputerAndTheDevices", "10.77.1.1/24", {"10.77.1.1", "10.77.1.2", "10.77.1.4"}, "10.77.1.3"},
        FreeCase{"Slash30Full", "10.0.0.1/30", {"10.0.0.1", "10.0.0.2"}, ""},
        FreeCase{"Slash31UsesBoth", "10.0.0.0/31", {"10.0.0.0"}, "10.0.0.1"},
        FreeCase{"Slash32Taken", "10.0.0.5/32", {"10.0.0.5"}, ""},
        // RFC 3927 keeps 169.254.0.0/24 out of link-local use; Alter refuses a last part 0.
        FreeCase{"LinkLocalStartsAbove169_254_0", "169.254.7.7/16", {}, "169.254.1.1"},
        FreeCase{"SkipsAnAddressEndingInZero", "10.77.1.0/31", {}, "10.77.1.1"}),
    test::CaseName());

// --- the notes on the table, from what the store kept of each answer ------------------------

// One answer as the endpoint hands it over.
struct Heard {
  const char* on;      // the computer's address that heard it
  unsigned ifIndex;    // its interface
  const char* sender;  // the datagram's source address
  bool unicast;        // sent to the computer's own address
};

struct NoteCase {
  const char* name;
  const char* address;
  const char* mask;
  const char* gateway;
  std::vector<Heard> answers;
  QStringList says;  // the start of each problem on the IP Address cell, in order
  QString answered;  // the last line of every note
};
DORIX_PRINTS_NAME(NoteCase)

// The computer: eth0 10.77.1.1/24 (interface 2) and eth1 10.77.2.1/24 (interface 3).
InterfaceReport TwoNetworks() {
  InterfaceReport report;
  report.addresses = {LocalAddress{"eth0", 2, Ip("10.77.1.1"), Ip("255.255.255.0"), Ip("10.77.1.254"), {}},
                      LocalAddress{"eth1", 3, Ip("10.77.2.1"), Ip("255.255.255.0"), Ip("0.0.0.0"), {}}};
  return report;
}

// Reads what the store kept into devices and shows them, as a search run does.
struct NotedTable {
  StringGridModel model{col::kCount, 2};
  ModelGrid grid{model};
  DeviceList devices;

  explicit NotedTable(const ReplyStore& store, const InterfaceReport& report = TwoNetworks()) {
    WriteHeadings(grid);
    store.ReadRecordsWithOrigins([&](std::span<const std::uint8_t> records, std::span<const AnswerOrigin> origins) {
      devices = ReadDevices(records, origins, {}, report);
    });
    ShowDevices(grid, devices);
  }
  QStringList Problems(int row) const {
    QStringList lines = grid.Note(col::kAddress, row).split('\n');
    lines.removeLast();  // where it answered
    return lines;
  }
};

class DeviceNotesTest : public testing::TestWithParam<NoteCase> {};

TEST_P(DeviceNotesTest, MarksOnlyWhatIsWrongAndSaysWhereItAnswered) {
  const NoteCase& c = GetParam();
  DeviceRecord r = test::Device(1, Ip(c.address));
  r.mask = Ip(c.mask);
  r.gateway = Ip(c.gateway);
  ReplyStore store;
  for (const Heard& h : c.answers) {
    store.HandleDatagram(test::Store({r}), {Ip(h.on), h.ifIndex}, {Ip(h.sender), h.unicast});
  }
  const NotedTable table(store);
  const QStringList problems = table.Problems(1);
  ASSERT_EQ(problems.size(), c.says.size()) << problems.join('\n').toStdString();
  for (int i = 0; i < problems.size(); ++i) EXPECT_TRUE(problems[i].startsWith(c.says[i])) << problems[i].toStdString();
  EXPECT_EQ(table.grid.Warning(col::kAddress, 1), !c.says.isEmpty());
  EXPECT_EQ(table.grid.Note(col::kAddress, 1).split('\n').last(), c.answered);
  EXPECT_EQ(table.grid.Note(col::kModelName, 1), c.answered);
}

const char* const kOnEth0 = "Answered on eth0 (10.77.1.1/24)";

INSTANTIATE_TEST_SUITE_P(
    Answers, DeviceNotesTest,
    testing::Values(
        // A device behind a router answers by unicast from its own address: the computer reaches it.
        NoteCase{"RoutedUnicastAnswer",
                 "172.16.5.9",
                 "255.255.255.0",
                 "172.16.5.1",
                 {{"10.77.1.1", 2, "172.16.5.9", true}},
                 {},
                 kOnEth0},
        NoteCase{"BroadcastFromAFactoryAddress",
                 "192.168.0.66",
                 "255.255.255.0",
                 "192.168.0.1",
                 {{"10.77.1.1", 2, "192.168.0.66", false}},
                 {"Outside 10.77.1.0/24, the network of eth0"},
                 kOnEth0},
        // A unicast answer from some other address proves nothing about this one.
        NoteCase{"UnicastFromAnotherAddress",
                 "192.168.0.66",
                 "255.255.255.0",
                 "192.168.0.1",
                 {{"10.77.1.1", 2, "10.77.1.50", true}},
                 {"Outside 10.77.1.0/24, the network of eth0"},
                 kOnEth0},
        NoteCase{"HeardOnTwoInterfaces",
                 "10.77.2.9",
                 "255.255.255.0",
                 "10.77.2.254",
                 {{"10.77.1.1", 2, "10.77.2.9", false}, {"10.77.2.1", 3, "10.77.2.9", false}},
                 {},
                 "Answered on eth0 (10.77.1.1/24) and on eth1 (10.77.2.1/24)"},
        NoteCase{"InsideASecondNetworkOfTheComputer",
                 "10.77.2.9",
                 "255.255.255.0",
                 "10.77.2.254",
                 {{"10.77.1.1", 2, "10.77.2.9", false}},
                 {},
                 kOnEth0},
        NoteCase{"AtTheComputersOwnAddress",
                 "10.77.1.1",
                 "255.255.255.0",
                 "10.77.1.254",
                 {{"10.77.1.1", 2, "10.77.1.1", false}},
                 {"This is the address of this computer (eth0)"},
                 kOnEth0},
        NoteCase{"Loopback",
                 "127.0.0.5",
                 "255.0.0.0",
                 "0.0.0.0",
                 {{"10.77.1.1", 2, "10.77.1.77", false}},
                 {"No device can have this address: 127.0.0.5 is a loopback address"},
                 kOnEth0},
        NoteCase{"Multicast",
                 "224.0.0.5",
                 "255.255.255.0",
                 "0.0.0.0",
                 {{"10.77.1.1", 2, "10.77.1.77", false}},
                 {"No device can have this address: 224.0.0.5 is a multicast address"},
                 kOnEth0},
        NoteCase{"LimitedBroadcast",
                 "255.255.255.255",
                 "255.255.255.0",
                 "0.0.0.0",
                 {{"10.77.1.1", 2, "10.77.1.77", false}},
                 {"No device can have this address: 255.255.255.255 is the broadcast address",
                  "Its address is the broadcast address of 255.255.255.0/24"},
                 kOnEth0},
        NoteCase{"Unspecified",
                 "0.0.0.0",
                 "255.255.255.0",
                 "0.0.0.0",
                 {{"10.77.1.1", 2, "10.77.1.77", false}},
                 {"No device can have this address: 0.0.0.0 stands for no address",
                  "Its address is the network address of 0.0.0.0/24"},
                 kOnEth0}),
    test::CaseName());

TEST(DeviceNotesTest, TheFreeAddressComesFromTheInterfaceWhoseNetworkHoldsTheDevice) {
  DeviceRecord r = test::Device(1, {10, 77, 2, 9});
  ReplyStore store;
  store.HandleDatagram(test::Store({r}), {Ip("10.77.1.1"), 2});
  store.HandleDatagram(test::Store({r}), {Ip("10.77.2.1"), 3});
  const NotedTable table(store);
  ASSERT_EQ(table.devices.size(), 1u);
  ASSERT_TRUE(table.devices[0].heardOn);
  EXPECT_EQ(table.devices[0].heardOn->adapter, "eth1");
}

TEST(DeviceNotesTest, AMacHeardFromThreeAddressesNamesBothOthers) {
  ReplyStore store;
  for (const int last : {5, 55, 56})
    store.HandleDatagram(test::Store({test::Device(5, {10, 77, 1, static_cast<std::uint8_t>(last)})}));
  const NotedTable table(store);
  EXPECT_TRUE(table.grid.Note(col::kMac, 1)
                  .startsWith("This MAC address also answered from 10.77.1.55 and 10.77.1.56: an address change names "
                              "the MAC, so it would "
                              "reach all of them."))
      << table.grid.Note(col::kMac, 1).toStdString();
}

// One answer from a host: the record's MAC and address, and where the datagram came from.
struct Answer {
  const char* mac;
  const char* address;
  const char* sender;
};

// A record from a MAC no device has is marked on its MAC cell as Alter's question says it; the
// addresses answers came from count as taken when the first free address is offered.
struct MacCase {
  const char* name;
  std::vector<Answer> answers;  // the first is the device offered an address
  QStringList macNote;          // what its MAC cell says, sentence by sentence; empty when unmarked
  const char* offer;            // the free address offered for the first device
};
DORIX_PRINTS_NAME(MacCase)

class MacNoteTest : public testing::TestWithParam<MacCase> {};

TEST_P(MacNoteTest, AMacNoDeviceHasIsMarkedAndEveryAddressAnswersCameFromIsTaken) {
  const MacCase& c = GetParam();
  ReplyStore store;
  for (const Answer& a : c.answers) {
    DeviceRecord r = test::Device(1, Ip(a.address));
    r.mac = *MacAddress::Read(a.mac);
    store.HandleDatagram(test::Store({r}), {Ip("10.77.1.1"), 2}, {Ip(a.sender), true});
  }
  const NotedTable table(store);
  const QString note = table.grid.Note(col::kMac, 1);
  EXPECT_EQ(table.grid.Warning(col::kMac, 1), !c.macNote.isEmpty()) << note.toStdString();
  if (!c.macNote.isEmpty()) {
    EXPECT_EQ(note.section('\n', 0, 0), c.macNote.join(' '));
  }
  const auto offer = OfferFreeAddressFor(table.devices.front(), AddressHolders(TwoNetworks(), table.devices, {}));
  ASSERT_TRUE(offer && offer->address);
  EXPECT_EQ(offer->address->Text(), c.offer);
}

const char* const kFactory = "00:0E:0C:0A:00:01";

INSTANTIATE_TEST_SUITE_P(
    Answers, MacNoteTest,
    testing::Values(
        // The computer is .1: the lowest free is .2 when nothing else answered.
        MacCase{"ADevicesOwnMac", {{kFactory, "10.77.1.9", "10.77.1.9"}}, {}, "10.77.1.2"},
        MacCase{"TheBroadcastMac",
                {{"FF:FF:FF:FF:FF:FF", "10.77.1.2", "10.77.1.2"}},
                {"This device reports the MAC FF FF FF FF FF FF, which no device has: a change named so could reach "
                 "every device."},
                "10.77.1.3"},
        // A host that is no device answers with a record of zeros: its address is still taken.
        MacCase{"ARecordOfZerosFromAHost",
                {{"00:00:00:00:00:00", "0.0.0.0", "10.77.1.2"}},
                {"This device reports the MAC 00 00 00 00 00 00, which no device has: a change named so could reach "
                 "every device."},
                "10.77.1.3"},
        MacCase{"ZerosFromTwoHosts",
                {{"00:00:00:00:00:00", "0.0.0.0", "10.77.1.2"}, {"00:00:00:00:00:00", "0.0.0.0", "10.77.1.3"}},
                {"This device reports the MAC 00 00 00 00 00 00, which no device has: a change named so could reach "
                 "every device."},
                "10.77.1.4"},
        MacCase{"TheBroadcastMacFromTwoAddresses",
                {{"FF:FF:FF:FF:FF:FF", "10.77.1.2", "10.77.1.2"}, {"FF:FF:FF:FF:FF:FF", "10.77.1.3", "10.77.1.3"}},
                {"This device reports the MAC FF FF FF FF FF FF, which no device has: a change named so could reach "
                 "every device.",
                 "This MAC address also answered from 10.77.1.3: an address change names the MAC, so it would reach "
                 "both devices."},
                "10.77.1.4"},
        // Two devices with one MAC: the second one's address is taken too.
        MacCase{"TwinsOfOneMac",
                {{kFactory, "10.77.1.2", "10.77.1.2"}, {kFactory, "10.77.1.3", "10.77.1.3"}},
                {"This MAC address also answered from 10.77.1.3: an address change names the MAC, so it would reach "
                 "both devices."},
                "10.77.1.4"},
        // A device answering from another address than its record's (a host answering for it).
        MacCase{"AnswerFromAnotherAddressThanItsRecords", {{kFactory, "10.77.1.9", "10.77.1.2"}}, {}, "10.77.1.3"}),
    test::CaseName());

// How often one MAC answered one search with one record: more than the requests each place that
// heard it sent can draw from one device means two devices answer as it.
struct AnsweredCase {
  const char* name;
  int unicastCopies;    // per place, answers sent to the computer's own address
  int broadcastCopies;  // per place, answers by broadcast
  int places;           // heard on eth0, and on eth1 too when 2
  int requestsPerPlace;
  bool marked;
};
DORIX_PRINTS_NAME(AnsweredCase)

class AnsweredAsTwoTest : public testing::TestWithParam<AnsweredCase> {};

TEST_P(AnsweredAsTwoTest, AMacAnsweringMoreOftenThanOneDeviceIsMarkedAsTwo) {
  const AnsweredCase& c = GetParam();
  const DeviceRecord r = test::Device(1, Ip("10.77.1.40"));
  ReplyStore store;
  const net::Local on[] = {{Ip("10.77.1.1"), 2}, {Ip("10.77.2.1"), 3}};
  for (int p = 0; p < c.places; ++p) {
    for (int i = 0; i < c.unicastCopies; ++i) store.HandleDatagram(test::Store({r}), on[p], {r.address, true});
    for (int i = 0; i < c.broadcastCopies; ++i) store.HandleDatagram(test::Store({r}), on[p], {r.address, false});
  }
  DeviceList devices;
  store.ReadRecordsWithOrigins([&](std::span<const std::uint8_t> records, std::span<const AnswerOrigin> origins) {
    devices = ReadDevices(records, origins, {}, TwoNetworks(), c.requestsPerPlace);
  });
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].answeredAsTwo, c.marked);
  const QString two =
      "This MAC address answered from 10.77.1.40 more often than one device does: two devices answer as it (or one "
      "repeats its answers), and an address change names the MAC, so it would reach both.";
  EXPECT_EQ(devices[0].notes.macProblem, c.marked ? two : QString());
}

INSTANTIATE_TEST_SUITE_P(Answers, AnsweredAsTwoTest,
                         testing::Values(AnsweredCase{"OneDeviceAnsweringEachRequest", 3, 0, 1, 3, false},
                                         AnsweredCase{"OneDeviceThatMissedSome", 2, 0, 1, 3, false},
                                         AnsweredCase{"TwoDevicesAnsweringEachRequest", 6, 0, 1, 3, true},
                                         AnsweredCase{"TwoDevicesThatMissedSome", 4, 0, 1, 3, true},
                                         // Heard on two interfaces: each asked three times.
                                         AnsweredCase{"OneDeviceHeardOnTwoPlaces", 3, 0, 2, 3, false},
                                         AnsweredCase{"TwoDevicesHeardOnTwoPlaces", 6, 0, 2, 3, true},
                                         // A broadcast answer reaches every socket on the port: it is not counted.
                                         AnsweredCase{"BroadcastAnswers", 0, 6, 1, 3, false},
                                         // A sweep: how many requests reached it is not known.
                                         AnsweredCase{"RequestsNotKnown", 6, 0, 1, 0, false}),
                         test::CaseName());

// 2000 new devices at one factory address: each note stays one line, and the notes take no
// more than those of 2000 devices at 2000 addresses.
TEST(DeviceNotesTest, TwoThousandRowsSharingAnAddressGetNotesOfOneLine) {
  const auto noted = [](bool shared) {
    ReplyStore store;
    for (int i = 0; i < 2000; ++i) {
      DeviceRecord r = test::Device(0, shared ? Ipv4Address(10, 77, 1, 66) : Ipv4Address(Ip("10.77.8.0").Number() + i));
      r.mac = {0x00, 0x0E, 0x0C, static_cast<std::uint8_t>(i / 256), static_cast<std::uint8_t>(i % 256), 0};
      r.gateway = {0, 0, 0, 0};
      r.mask = {255, 255, 0, 0};
      store.HandleDatagram(test::Store({r}), {Ip("10.77.1.1"), 2});
    }
    return std::make_unique<NotedTable>(store);
  };
  // The heap the whole table takes: store, rows and notes. Large blocks (the grid's cells) may
  // be mapped rather than taken from the heap, depending on what was freed before (glibc moves
  // its threshold): both count.
  const auto heap = [] {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
#else
    return 0.0;  // not measurable here
#endif
  };
  const double before = heap();
  const auto alone = noted(false);
  const double aloneBytes = heap() - before;
  const auto shared = noted(true);
  const double sharedBytes = heap() - before - aloneBytes;
  EXPECT_LE(sharedBytes, 1.1 * aloneBytes) << "alone " << aloneBytes << " bytes, shared " << sharedBytes;
  std::printf("heap: alone %.0f bytes, shared %.0f bytes\n", aloneBytes, sharedBytes);
  qsizetype aloneChars = 0, sharedChars = 0;
  for (const int row : shared->grid.DeviceRows()) {
    aloneChars += alone->grid.Note(col::kAddress, row).size();
    sharedChars += shared->grid.Note(col::kAddress, row).size();
  }
  EXPECT_EQ(shared->Problems(1),
            QStringList{"1999 other rows have this address: rows 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, ..."});
  EXPECT_EQ(shared->Problems(2000),
            QStringList{"1999 other rows have this address: rows 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ..."});
  // The notes as held: one line of about 80 characters beside the "Answered on" line.
  EXPECT_LE(sharedChars, aloneChars + 2000 * 100);
}

// The free address a row's menu offers: every holder is skipped.
struct OfferCase {
  const char* name;
  const char* gateway;                  // of the computer's adapter (10.77.1.100/24)
  std::vector<const char*> neighbours;  // hosts the computer has seen
  std::vector<const char*> devices;     // listed devices' addresses; the first one is offered for
  const char* offer;
};
DORIX_PRINTS_NAME(OfferCase)

class FreeAddressOfferTest : public testing::TestWithParam<OfferCase> {};

TEST_P(FreeAddressOfferTest, SkipsTheComputerEveryGatewayTheDevicesAndTheNeighbours) {
  const OfferCase& c = GetParam();
  FormState state;
  state.inventory.report.addresses = {
      LocalAddress{"eth0", 2, Ip("10.77.1.100"), Ip("255.255.255.0"), Ip(c.gateway), {}},
      LocalAddress{"eth1", 3, Ip("10.77.2.1"), Ip("255.255.255.0"), Ip("10.77.1.9"), {}}};
  for (std::size_t i = 0; i < c.devices.size(); ++i) {
    state.devices.push_back(test::AsDevice(test::Device(static_cast<std::uint8_t>(i + 1), Ip(c.devices[i]))));
  }
  state.devices[0].heardOn = state.inventory.report.addresses[0];
  std::vector<Neighbour> neighbours;
  for (const char* n : c.neighbours) neighbours.push_back({Ip(n), test::Mac("00:11:22:33:44:55"), 2});
  const auto offer = OfferFreeAddress(state, 1, neighbours);
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->network, "10.77.1.0/24");
  EXPECT_EQ(offer->address ? offer->address->Text() : "none", c.offer);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, FreeAddressOfferTest,
    testing::Values(
        // An office network: the router at .1, the computer on DHCP.
        OfferCase{"RouterAtDotOne", "10.77.1.1", {}, {"192.168.0.66"}, "10.77.1.2"},
        OfferCase{"GatewayAtDotThreeAndAHostAtDotOne", "10.77.1.3", {"10.77.1.1"}, {"192.168.0.66"}, "10.77.1.2"},
        OfferCase{"DevicesAndNeighbours",
                  "10.77.1.3",
                  {"10.77.1.2", "10.77.1.5"},
                  {"192.168.0.66", "10.77.1.1", "10.77.1.4"},
                  "10.77.1.6"},
        // The other adapter's gateway counts even in this network.
        OfferCase{
            "AnotherAdaptersGateway",
            "0.0.0.0",
            {"10.77.1.1", "10.77.1.2", "10.77.1.3", "10.77.1.4", "10.77.1.5", "10.77.1.6", "10.77.1.7", "10.77.1.8"},
            {"192.168.0.66"},
            "10.77.1.10"}),
    test::CaseName());

}  // namespace
}  // namespace dorix
