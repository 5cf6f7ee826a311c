// Many devices at once, and whatever else the network sends, against the real window in the lab.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRadioButton>
#include <QTimer>
#include <fstream>
#include <iostream>

#include "tests/Bytes.h"
#include "tests/LabWindow.h"
#include "tests/TestSocket.h"

namespace dorix {
namespace {

using lab::NetLab;
using test::ReadText;

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

QStringList GeneratedMacs(int subnet, int count) {
  QStringList macs;
  for (int i = 1; i <= count; ++i) {
    macs << QString("02 00 0%1 00 %2 %3")
                .arg(subnet)
                .arg(i >> 8, 2, 16, QChar('0'))
                .arg(i & 0xFF, 2, 16, QChar('0'))
                .toUpper();
  }
  return macs;
}

using LabFloodTest = test::LabWindowTest;

// Who runs the program decides how long a queue the kernel keeps for the replies: an
// administrator's run raises it beyond the system's limit, a user's gets the limit, which is
// 212992 bytes on a Linux left as installed (the kernel reports twice that, its bookkeeping
// counted in). The rows follow the replies' arrival, so a record lost in the first burst and
// heard on a later request comes later: each device once is what counts.
struct BurstRun {
  const char* name;
  int receiveBuffer;
  bool beyondLimit;
};
DORIX_PRINTS_NAME(BurstRun)

class LabBurstWindowTest : public test::LabWindowTest, public testing::WithParamInterface<BurstRun> {};

TEST_P(LabBurstWindowTest, TwoThousandDevicesAnsweringOneBroadcastAreAllListed) {
  constexpr int kSystemLimit = 212992;
  lab->StartEmulator(0, {"--count", "2000", "--first", "10.77.1.10", "--mac-prefix", "02:00:01"});
  Start(std::make_unique<SystemWaits>(), [](ThreadedUdpEndpoint& e) {
    e.kernelReceiveBuffer = GetParam().receiveBuffer;
    e.receiveBeyondLimit = GetParam().beyondLimit;
  });
  if (!GetParam().beyondLimit) {
    EXPECT_GT(h->endpoint->kernelReceiveBuffer, 0);
    EXPECT_LE(h->endpoint->kernelReceiveBuffer, 2 * kSystemLimit);
  }
  ASSERT_EQ(Grid().RowCount(), 2002) << "devices lost: " << 2002 - Grid().RowCount();
  QStringList listed = Column(col::kMac);
  const QStringList inOrder = listed;
  listed.sort();
  EXPECT_EQ(listed, GeneratedMacs(1, 2000));
  // Three requests, three replies from each device: what the kernel dropped shows here.
  std::cout << "[ note     ] replies heard: " << h->endpoint->datagrams << " of 6000, kernel queue "
            << h->endpoint->kernelReceiveBuffer << " bytes" << (inOrder != listed ? ", rows out of order" : "") << "\n";
  EXPECT_EQ(Grid().CellText(0, 2000), "2000");
  EXPECT_EQ(Grid().CellText(col::kMac, 2001), "");
}

INSTANTIATE_TEST_SUITE_P(Runs, LabBurstWindowTest,
                         testing::Values(BurstRun{"AsAdministrator", ThreadedUdpEndpoint::kKernelReceiveBuffer, true},
                                         BurstRun{"AsAUser", 212992, false}),
                         test::CaseName());

TEST_F(LabFloodTest, JunkOfEverySizeDuringASearchLeavesOnlyTheDevices) {
  lab->StartEmulator(0, {"--count", "50", "--first", "10.77.1.10", "--mac-prefix", "02:00:01"});
  Start();
  ASSERT_EQ(Column(col::kMac), GeneratedMacs(1, 50));
  const long before = ResidentKiB();

  const auto flood =
      lab->StartEmulator(1, {"--count", "50", "--first", "10.77.2.10", "--mac-prefix", "02:00:02", "--junk"});
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);

  // The devices of both subnets, each once, and nothing made of junk.
  EXPECT_EQ(Column(col::kMac), GeneratedMacs(1, 50) + GeneratedMacs(2, 50));
  EXPECT_TRUE(h->dialogs->errors.isEmpty());
  // Junk did reach the window's handler while the endpoint was open.
  EXPECT_GT(h->endpoint->others.load(), 1000);
  // Nothing grows with the flood: the store and the buffers are made once.
  EXPECT_LT(ResidentKiB() - before, 16 * 1024) << "resident memory grew by " << ResidentKiB() - before << " KiB";

  // The window answers at once after the run, while the flood may still be arriving.
  QElapsedTimer clock;
  clock.start();
  bool answered = false;
  QTimer::singleShot(0, [&] { answered = true; });
  ASSERT_TRUE(test::WaitFor([&] {
    QCoreApplication::processEvents();
    return answered;
  }));
  EXPECT_LT(clock.elapsed(), 1000);
  h->Get<QRadioButton>("RadioButton2")->click();
  EXPECT_TRUE(h->Edit("Edit1")->isEnabled());
  // The emulator sent every size, 0 to 65507 bytes.
  EXPECT_TRUE(
      test::WaitFor([&] { return ReadText(flood.log).find("junk ") != std::string::npos; }, std::chrono::seconds(60)));
}

// Between searches another program takes the kept port (the system hands it out like any
// other): the next search moves to a new port, lists every device and says nothing.
TEST_F(LabFloodTest, PortTakenBetweenTwoRunsMovesTheSearchToANewPortForEveryPass) {
  const auto a = lab->StartEmulator(0, {"--count", "3", "--first", "10.77.1.10", "--mac-prefix", "02:00:01"});
  const auto b = lab->StartEmulator(1, {"--count", "2", "--first", "10.77.2.10", "--mac-prefix", "02:00:02"});
  Start();
  ASSERT_EQ(Grid().RowCount(), 7);
  const std::uint16_t port = h->endpoint->Port();
  test::TestSocket taker("0.0.0.0", port);  // another program takes the kept port
  ASSERT_TRUE(taker.Bound());
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  EXPECT_TRUE(h->dialogs->errors.isEmpty()) << h->dialogs->errors.join('\n').toStdString();
  EXPECT_EQ(Column(col::kMac), GeneratedMacs(1, 3) + GeneratedMacs(2, 2));
  const std::uint16_t moved = h->endpoint->Port();
  EXPECT_NE(moved, port);
  // Each subnet's emulator heard the second search from the new port, the same for both.
  const auto rxA = test::Received(a.log), rxB = test::Received(b.log);
  // A search sends its request three times from each address: the last three are the second
  // search's.
  ASSERT_EQ(rxA.size(), 6u);
  ASSERT_EQ(rxB.size(), 6u);
  for (std::size_t i = 3; i < 6; ++i) {
    EXPECT_EQ(rxA[i].from, "10.77.1.1:" + std::to_string(moved));
    EXPECT_EQ(rxB[i].from, "10.77.2.1:" + std::to_string(moved));
  }
  // And it stays there.
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  EXPECT_EQ(h->endpoint->Port(), moved);
  EXPECT_TRUE(h->dialogs->errors.isEmpty());
}

// A lossy site: each device misses a request, and each answer is lost, one time in ten
// (seeded, so the losses are the same each run). Three requests within the wait find nearly
// every device where one request found about 0.9 x 0.9 of them.
// Over several seeds, not one that happens to pass: three requests in each search's wait find
// at least 197 of 200 devices every time, and 198 on average (1 - 0.19^3 of them).
TEST_F(LabFloodTest, TenPercentLossEachWayStillListsNearlyEveryDevice) {
  Start();
  int worst = 200, total = 0;
  const std::vector<int> seeds = {7, 11, 23, 42, 101};
  for (const int seed : seeds) {
    const auto emulator = lab->StartEmulator(0, {"--count", "200", "--first", "10.77.1.10", "--mac-prefix", "02:00:01",
                                                 "--loss", "10", "--seed", std::to_string(seed)});
    QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
    worst = std::min(worst, Grid().DeviceRowCount());
    total += Grid().DeviceRowCount();
    lab->Stop(emulator.pid);
  }
  const double mean = total / static_cast<double>(seeds.size());
  EXPECT_GE(worst, 197) << "worst " << worst << ", mean " << mean;
  EXPECT_GE(mean, 198.0) << "worst " << worst << ", mean " << mean;
  std::printf("listed of 200: worst %d, mean %.1f\n", worst, mean);
  EXPECT_TRUE(h->dialogs->errors.isEmpty());
}

}  // namespace
}  // namespace dorix
