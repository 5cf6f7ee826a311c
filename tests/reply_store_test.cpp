#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "protocol/Datagram.h"
#include "protocol/MacAddress.h"
#include "search/ReplyStore.h"
#include "tests/Bytes.h"
#include "tests/Records.h"

namespace dorix {
namespace {

using test::Bytes;

// Filler bytes, with the command byte given and, in each 512-byte record it holds, a MAC
// address of its own: every record is another device.
Bytes Datagram(std::size_t length, int command = 0x01) {
  static std::uint32_t devices = 0;
  Bytes d(length, 0x5A);
  if (length > 16) d[16] = static_cast<std::uint8_t>(command);
  for (std::size_t at = 0; at + 512 <= length; at += 512) {
    const std::uint32_t n = ++devices;
    const Bytes mac = {0x02,
                       0x00,
                       static_cast<std::uint8_t>(n >> 24),
                       static_cast<std::uint8_t>(n >> 16),
                       static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(n)};
    std::copy(mac.begin(), mac.end(), d.begin() + static_cast<std::ptrdiff_t>(at + 96));
  }
  return d;
}

std::vector<std::string> StoredMacs(const ReplyStore& store) {
  std::vector<std::string> macs;
  store.ReadRecords([&](std::span<const std::uint8_t> r) {
    for (std::size_t i = 0; i + 512 <= r.size(); i += 512) {
      macs.push_back(ReadDeviceRecord(r.subspan(i).first<512>()).mac.Text());
    }
  });
  return macs;
}

std::uint32_t Stored(const ReplyStore& store) { return store.ReplyBytes(); }

// One datagram and the state of a fresh store after it. alterResult is 0 without an answer, 1
// after an accept (0x03), 2 after a refusal (0xFE).
struct StoreCase {
  const char* name;
  std::size_t length;
  int command;
  std::uint32_t replyBytes;
  std::uint8_t alterResult;
};
DORIX_PRINTS_NAME(StoreCase)

class ReplyStoreRuleTest : public testing::TestWithParam<StoreCase> {};

TEST_P(ReplyStoreRuleTest, OneDatagramChangesOnlyWhatTheRulesSay) {
  const StoreCase& c = GetParam();
  ReplyStore store;
  store.HandleDatagram(Datagram(c.length, c.command));
  EXPECT_EQ(store.ReplyBytes(), c.replyBytes);
  EXPECT_EQ(store.AlterResult(), c.alterResult);
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, ReplyStoreRuleTest,
    testing::Values(StoreCase{"Record", 512, 0x01, 512, 0}, StoreCase{"RecordSizedAccept", 512, 0x03, 0, 1},
                    StoreCase{"ShortRefusal", 20, 0xFE, 0, 2}, StoreCase{"TwoRecords", 1024, 0x01, 1024, 0},
                    StoreCase{"OverLongCutToTwoRecords", 1500, 0x01, 1024, 0},
                    StoreCase{"NotARecordLength", 600, 0x01, 0, 0}, StoreCase{"Empty", 0, -1, 0, 0},
                    StoreCase{"TenBytes", 10, -1, 0, 0}, StoreCase{"SixteenBytesNeverAnAnswer", 16, -1, 0, 0}),
    test::CaseName());

TEST(ReplyStoreTest, StoresTheRecordBytesUnchangedInArrivalOrder) {
  ReplyStore store;
  const auto a = test::Store({test::Device(1)});
  const auto pair = test::Store({test::Device(2), test::Device(3)});
  store.HandleDatagram(a);
  store.HandleDatagram(pair);
  Bytes expected = a;
  expected.insert(expected.end(), pair.begin(), pair.end());
  store.ReadRecords(
      [&](std::span<const std::uint8_t> records) { EXPECT_EQ(Bytes(records.begin(), records.end()), expected); });
}

TEST(ReplyStoreTest, LastAnswerDecides) {
  ReplyStore store;
  store.HandleDatagram(Datagram(20, 0x03));
  store.HandleDatagram(Datagram(20, 0x03));
  store.HandleDatagram(Datagram(20, 0xFE));
  EXPECT_EQ(store.AlterResult(), ReplyStore::kRefused);
}

TEST(ReplyStoreTest, RecordsPastTheTwoThousandthAreDropped) {
  ReplyStore store;
  // 1999 records leave one place, so the pair is split between its records: 2000 x 512 = 1,024,000
  // bytes, the capacity. The MACs must differ, or the repeats would be dropped and the store would
  // not fill.
  for (int i = 0; i < 1999; ++i) store.HandleDatagram(Datagram(512));
  store.HandleDatagram(Datagram(1024));  // only its first record fits
  EXPECT_EQ(Stored(store), ReplyStore::kCapacity);
  store.HandleDatagram(Datagram(512));
  store.HandleDatagram(Datagram(65507));
  EXPECT_EQ(Stored(store), ReplyStore::kCapacity);
  store.HandleDatagram(Datagram(17, 0x03));  // answers still count when full
  EXPECT_EQ(store.AlterResult(), ReplyStore::kAccepted);
}

TEST(ReplyStoreTest, ResetForgetsTheRecords) {
  ReplyStore store;
  store.HandleDatagram(Datagram(1024));
  store.ResetReplies();
  EXPECT_EQ(Stored(store), 0u);
  store.HandleDatagram(Datagram(512, 0x07));
  store.ReadRecords([](std::span<const std::uint8_t> r) {
    ASSERT_EQ(r.size(), 512u);
    EXPECT_EQ(r[16], 0x07);
  });
}

TEST(ReplyStoreTest, DeviceRepeatingItsAnswerTakesOnePlaceAndCrowdsOutNobody) {
  ReplyStore store;
  store.HandleDatagram(test::Store({test::Device(1)}));
  const Bytes chatty = test::Store({test::Device(2)});
  for (int i = 0; i < 2100; ++i) store.HandleDatagram(chatty);
  store.HandleDatagram(test::Store({test::Device(3), test::Device(2)}));  // a pair with a repeat in it
  store.HandleDatagram(test::Store({test::Device(4)}));
  EXPECT_EQ(StoredMacs(store), (std::vector<std::string>{"00 0E 0C 0A FF 01", "00 0E 0C 0A FF 02", "00 0E 0C 0A FF 03",
                                                         "00 0E 0C 0A FF 04"}));
}

TEST(ReplyStoreTest, TwoThousandDistinctDevicesStillFillIt) {
  ReplyStore store;
  for (int i = 0; i < 2000; ++i) store.HandleDatagram(Datagram(512));
  for (int i = 0; i < 10; ++i) store.HandleDatagram(Datagram(512));
  EXPECT_EQ(StoredMacs(store).size(), 2000u);
}

TEST(ReplyStoreTest, SameMacAfterAResetIsStoredAgain) {
  ReplyStore store;
  const Bytes device = test::Store({test::Device(7)});
  store.HandleDatagram(device);
  store.ResetReplies();
  store.HandleDatagram(device);
  EXPECT_EQ(Stored(store), 512u);
}

TEST(ReplyStoreTest, KeepsWhereEachDeviceWasHeardAndAnotherAddressItsMacAnsweredFrom) {
  ReplyStore store;
  store.HandleDatagram(test::Store({test::Device(1, {10, 0, 0, 5})}), {Ipv4Address(10, 0, 0, 1), 3});
  store.HandleDatagram(test::Store({test::Device(2, {10, 0, 0, 6})}), {Ipv4Address(10, 0, 1, 1), 4});
  // Device 1 is now heard on interface 4, but its first origin, interface 3, stays. Device 2 then
  // answers with the same MAC and a different address, which is noted beside its record without
  // adding a second one.
  store.HandleDatagram(test::Store({test::Device(1, {10, 0, 0, 5})}), {Ipv4Address(10, 0, 1, 1), 4});  // the same again
  store.HandleDatagram(test::Store({test::Device(2, {192, 168, 0, 66})}), {Ipv4Address(10, 0, 1, 1), 4});
  store.ReadRecordsWithOrigins([](std::span<const std::uint8_t> records, std::span<const AnswerOrigin> origins) {
    ASSERT_EQ(records.size(), 1024u);
    ASSERT_EQ(origins.size(), 2u);
    EXPECT_EQ(origins[0].heardOn.ip, Ipv4Address(10, 0, 0, 1));
    EXPECT_EQ(origins[0].heardOn.ifIndex, 3u);
    EXPECT_FALSE(origins[0].AlsoAnsweredFrom());
    EXPECT_EQ(origins[1].heardOn.ifIndex, 4u);
    EXPECT_EQ(origins[1].AlsoAnsweredFrom(), (Ipv4Address{192, 168, 0, 66}));
  });
}

TEST(ReplyStoreTest, ResetNeverMeetsHalfAnAppend) {
  ReplyStore store;
  std::atomic<bool> go{true};
  // The same pair is sent over and over, so its MACs are repeats until a reset clears them and the
  // next append puts both back. A reader should see 0 or 1024 bytes; 512 would be an append caught
  // halfway.
  std::thread receiver([&] {
    const Bytes pair = Datagram(1024);
    while (go) store.HandleDatagram(pair);
  });
  for (int i = 0; i < 2000; ++i) {
    store.ResetReplies();
    store.ReadRecords([](std::span<const std::uint8_t> r) {
      EXPECT_EQ(r.size() % 1024, 0u);  // only whole pairs were appended
      EXPECT_LE(r.size(), ReplyStore::kCapacity);
    });
  }
  go = false;
  receiver.join();
}

}  // namespace
}  // namespace dorix
