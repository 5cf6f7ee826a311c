// The endpoint and the reply store against emulated devices in the private network lab.
#include <gtest/gtest.h>

#include <set>

#include "platform/ThreadedUdpEndpoint.h"
#include "protocol/Datagram.h"
#include "protocol/MacAddress.h"
#include "protocol/Messages.h"
#include "search/ReplyStore.h"
#include "tests/Bytes.h"
#include "tests/LabFixture.h"
#include "tools/devsim/Emulator.h"

namespace dorix {
namespace {

using lab::NetLab;
using test::ReadText;
using test::WaitFor;

// Sends searches through a real endpoint to emulated devices and checks the records that come
// back. SetUp routes each datagram the endpoint hands over into the store, BroadcastFrom runs one
// search from a chosen local address, and Macs reads the stored records back. Nothing empties the
// store between passes, so its contents add up over a test.
class LabEndpointTest : public test::LabTest {
 protected:
  void SetUp() override {
    test::LabTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked again here.
    if (IsSkipped() || HasFatalFailure()) return;
    server.SetDatagramHandler([this](std::span<const std::uint8_t> d, const Peer&) { store.HandleDatagram(d); });
  }

  // One pass: the address is stored first, then the endpoint opens, broadcasts, and closes once
  // the expected number of records is in (or the time is up).
  void BroadcastFrom(const std::string& local, std::uint32_t expectBytes) {
    server.SetBindingIP(*Ipv4Address::Read(local));
    server.Open();
    server.Broadcast(SearchRequest(), wire::kDiscoveryPort);
    // The byte count is the store's total, not this pass's share: a second pass expecting one more
    // record passes 1024, not 512. A timeout is not reported here; the caller's checks on the
    // store show it.
    WaitFor([&] { return store.ReplyBytes() >= expectBytes; });
    server.Close();
  }

  std::vector<std::string> Macs() {
    std::vector<std::string> macs;
    store.ReadRecords([&](std::span<const std::uint8_t> r) {
      // Steps through whole 512-byte records: 1024 bytes give offsets 0 and 512, and a shorter
      // tail is ignored.
      for (std::size_t i = 0; i + 512 <= r.size(); i += 512) {
        macs.push_back(ReadDeviceRecord(r.subspan(i).first<512>()).mac.Text());
      }
    });
    return macs;
  }

  // Declared before the endpoint so that it is destroyed after it: the endpoint's handler writes
  // here.
  ReplyStore store;
  ThreadedUdpEndpoint server;
};

TEST_F(LabEndpointTest, BroadcastFromEachSubnetReachesItsDevices) {
  const auto a = lab->StartEmulator(0, {"--device", "mac=00:0E:0C:00:00:01,ip=10.77.1.20"});
  const auto b = lab->StartEmulator(1, {"--device", "mac=00:0E:0C:00:00:02,ip=10.77.2.20"});
  BroadcastFrom(NetLab::ComputerIp(0), 512);
  // Taken after the first pass, so finding it in the second emulator's log proves the second open
  // reused it.
  const std::uint16_t port = server.Port();
  BroadcastFrom(NetLab::ComputerIp(1), 1024);

  EXPECT_EQ(Macs(), (std::vector<std::string>{"00 0E 0C 00 00 01", "00 0E 0C 00 00 02"}));
  // Each emulator saw exactly one request: the search, from the computer's address on its own
  // subnet and the port kept across both opens.
  const auto request = SearchRequest();
  const std::string search = devsim::Hex(request.data(), request.size());
  EXPECT_EQ(ReadText(a.log).find("rx " + NetLab::ComputerIp(1)), std::string::npos);
  EXPECT_NE(ReadText(a.log).find("rx " + NetLab::ComputerIp(0) + ":" + std::to_string(port) + " 255.255.255.255 20 " +
                                 search),
            std::string::npos)
      << ReadText(a.log);
  EXPECT_NE(ReadText(b.log).find("rx " + NetLab::ComputerIp(1) + ":" + std::to_string(port) + " 255.255.255.255 20 " +
                                 search),
            std::string::npos)
      << ReadText(b.log);
}

struct BurstCase {
  const char* name;
  bool paired;
};
DORIX_PRINTS_NAME(BurstCase)

class LabBurstTest : public LabEndpointTest, public testing::WithParamInterface<BurstCase> {};

TEST_P(LabBurstTest, TwoThousandRecordsSentAtOnceAllLand) {
  std::vector<std::string> options = {"--count", "2000", "--first", "10.77.1.100"};
  if (GetParam().paired) options.push_back("--pair");
  const auto dev = lab->StartEmulator(0, options);
  BroadcastFrom(NetLab::ComputerIp(0), 2000 * 512);
  EXPECT_EQ(store.ReplyBytes(), 2000u * 512) << "records lost: " << (2000 - store.ReplyBytes() / 512);
  const auto macs = Macs();
  ASSERT_EQ(macs.size(), 2000u);
  EXPECT_EQ(macs.front(), "02 00 00 00 00 01");
  // The MACs count up from 1, and 07 D0 is 7 * 256 + 208 = 2000.
  EXPECT_EQ(macs.back(), "02 00 00 00 07 D0");
  std::set<std::string> distinct(macs.begin(), macs.end());
  // A record stored twice could hide a lost one in the total; distinct MACs rule that out.
  EXPECT_EQ(distinct.size(), 2000u);
}

INSTANTIATE_TEST_SUITE_P(Bursts, LabBurstTest,
                         testing::Values(BurstCase{"OnePerDatagram", false}, BurstCase{"TwoPerDatagram", true}),
                         test::CaseName());

}  // namespace
}  // namespace dorix
