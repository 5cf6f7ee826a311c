// Junk of every length at the real endpoint with the real store behind it.
#include <gtest/gtest.h>

#include <set>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/ThreadedUdpEndpoint.h"
#include "search/ReplyStore.h"
#include "tests/LabFixture.h"
#include "tests/TestSocket.h"

namespace dorix {
namespace {

using test::TestSocket;

// Bytes waiting in the kernel for the socket bound to port, from this namespace's table.
long ReceiveQueue(std::uint16_t port) {
  std::ifstream in("/proc/net/udp");
  std::string line;
  std::getline(in, line);
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string slot, local, remote, state, queues;
    f >> slot >> local >> remote >> state >> queues;
    if (local.size() >= 5 && local.substr(local.size() - 5) == wanted) {
      return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
  }
  return -1;
}

std::vector<std::uint8_t> Junk(std::size_t length) {
  std::vector<std::uint8_t> d(length);
  for (std::size_t i = 0; i < length; ++i) d[i] = static_cast<std::uint8_t>((i * 31 + length) & 0xFF);
  if (length > 16) {
    // A few answers among the junk; the rest must never look like one.
    d[16] = length % 4099 == 17 ? 0x03 : length % 4099 == 18 ? 0xFE : static_cast<std::uint8_t>(length % 200 + 4);
  }
  return d;
}

TEST(FloodTest, JunkOfEveryLengthChangesOnlyWhatTheRulesSay) {
  if (!test::gLabUnavailable.empty()) DORIX_LAB_UNAVAILABLE(test::gLabUnavailable);
  ReplyStore store;
  ThreadedUdpEndpoint server;
  server.SetDatagramHandler([&](std::span<const std::uint8_t> d, const Peer&) { store.HandleDatagram(d); });
  server.Open();
  const std::uint16_t port = server.Port();

  // The expected store, by the rules, written out independently of the handler.
  std::vector<std::uint8_t> expected;
  std::set<std::uint64_t> macs;  // a record whose MAC is held already is not stored again
  std::uint8_t expectedResult = 0;
  TestSocket sender;
  for (std::size_t length = 0; length <= 65507; ++length) {
    const auto d = Junk(length);
    if (length > 16 && d[16] == 0x03) {
      expectedResult = 1;
    } else if (length > 16 && d[16] == 0xFE) {
      expectedResult = 2;
    } else if (length == 512 || length >= 1024) {
      for (std::size_t at = 0; at < (length == 512 ? 512u : 1024u); at += 512) {
        const auto record = d.begin() + static_cast<std::ptrdiff_t>(at);
        std::uint64_t mac = 0;
        for (int i = 96; i < 102; ++i) mac = (mac << 8) | record[i];
        if (expected.size() == ReplyStore::kCapacity || !macs.insert(mac).second) continue;
        expected.insert(expected.end(), record, record + 512);
      }
    }
    ASSERT_TRUE(sender.SendTo("127.0.0.1", port, d)) << length;
    // Keeps the kernel's queue short so that no datagram is dropped before the thread reads it.
    if (length % 16 == 0 || length > 8192) {
      ASSERT_TRUE(test::WaitFor([&] { return ReceiveQueue(port) < 256 * 1024; })) << length;
    }
  }
  ASSERT_TRUE(test::WaitFor([&] { return ReceiveQueue(port) == 0; }));
  EXPECT_EQ(expectedResult, 2);  // the generator's last answer was a refusal
  EXPECT_EQ(store.AlterResult(), expectedResult);
  // One last answer proves the receiving thread lived through it all.
  std::vector<std::uint8_t> last(20, 0);
  last[16] = 0x03;
  sender.SendTo("127.0.0.1", port, last);
  ASSERT_TRUE(test::WaitFor([&] { return store.AlterResult() == 1 && ReceiveQueue(port) == 0; }));
  server.Close();

  EXPECT_EQ(store.ReplyBytes(), expected.size());
  EXPECT_EQ(expected.size(), 256u * 512);  // the junk's MAC bytes repeat with the length modulo 256
  EXPECT_EQ(store.ReplyBytes() % 512, 0u);
  store.ReadRecords([&](std::span<const std::uint8_t> r) {
    ASSERT_EQ(r.size(), expected.size());
    EXPECT_TRUE(std::equal(r.begin(), r.end(), expected.begin()));
  });
}

}  // namespace
}  // namespace dorix
