#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "discovery/ReplyStore.h"
#include "tests/Bytes.h"
#include "tests/Records.h"

namespace dorix {
namespace {

using test::Bytes;

Bytes Datagram(std::size_t length, int command = 0x01) {
  Bytes d(length, 0x5A);
  if (length > 16) d[16] = static_cast<std::uint8_t>(command);
  return d;
}

std::uint32_t Stored(const ReplyStore& store) { return store.ReplyBytes(); }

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
  store.IdUDPServerUDPRead(Datagram(c.length, c.command));
  EXPECT_EQ(store.ReplyBytes(), c.replyBytes);
  EXPECT_EQ(store.AlterResult(), c.alterResult);
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, ReplyStoreRuleTest,
    testing::Values(StoreCase{"Record", 512, 0x01, 512, 0},
                    StoreCase{"RecordSizedAccept", 512, 0x03, 0, 1},
                    StoreCase{"ShortRefusal", 20, 0xFE, 0, 2},
                    StoreCase{"TwoRecords", 1024, 0x01, 1024, 0},
                    StoreCase{"OverLongCutToTwoRecords", 1500, 0x01, 1024, 0},
                    StoreCase{"NotARecordLength", 600, 0x01, 0, 0},
                    StoreCase{"Empty", 0, -1, 0, 0},
                    StoreCase{"TenBytes", 10, -1, 0, 0},
                    StoreCase{"SixteenBytesNeverAnAnswer", 16, -1, 0, 0}),
    test::CaseName());

TEST(ReplyStoreTest, StoresTheRecordBytesUnchangedInArrivalOrder) {
  ReplyStore store;
  const auto a = test::Store({test::Device(1)});
  const auto pair = test::Store({test::Device(2), test::Device(3)});
  store.IdUDPServerUDPRead(a);
  store.IdUDPServerUDPRead(pair);
  Bytes expected = a;
  expected.insert(expected.end(), pair.begin(), pair.end());
  store.ReadRecords([&](std::span<const std::uint8_t> records) {
    EXPECT_EQ(Bytes(records.begin(), records.end()), expected);
  });
}

TEST(ReplyStoreTest, LastAnswerDecides) {
  ReplyStore store;
  store.IdUDPServerUDPRead(Datagram(20, 0x03));
  store.IdUDPServerUDPRead(Datagram(20, 0x03));
  store.IdUDPServerUDPRead(Datagram(20, 0xFE));
  EXPECT_EQ(store.AlterResult(), ReplyStore::kRefused);
}

TEST(ReplyStoreTest, RecordsPastTheTwoThousandthAreDropped) {
  ReplyStore store;
  for (int i = 0; i < 1999; ++i) store.IdUDPServerUDPRead(Datagram(512));
  store.IdUDPServerUDPRead(Datagram(1024));  // only its first record fits
  EXPECT_EQ(Stored(store), ReplyStore::kCapacity);
  store.IdUDPServerUDPRead(Datagram(512));
  store.IdUDPServerUDPRead(Datagram(65507));
  EXPECT_EQ(Stored(store), ReplyStore::kCapacity);
  store.IdUDPServerUDPRead(Datagram(17, 0x03));  // answers still count when full
  EXPECT_EQ(store.AlterResult(), ReplyStore::kAccepted);
}

TEST(ReplyStoreTest, ResetForgetsTheRecords) {
  ReplyStore store;
  store.IdUDPServerUDPRead(Datagram(1024));
  store.ResetReplies();
  EXPECT_EQ(Stored(store), 0u);
  store.IdUDPServerUDPRead(Datagram(512, 0x07));
  store.ReadRecords([](std::span<const std::uint8_t> r) {
    ASSERT_EQ(r.size(), 512u);
    EXPECT_EQ(r[16], 0x07);
  });
}

TEST(ReplyStoreTest, ResetNeverMeetsHalfAnAppend) {
  ReplyStore store;
  std::atomic<bool> go{true};
  std::thread receiver([&] {
    const Bytes pair = Datagram(1024);
    while (go) store.IdUDPServerUDPRead(pair);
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
