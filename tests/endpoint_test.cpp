// The UDP endpoint on real sockets, over loopback.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <dirent.h>
#include <net/if.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/Errors.h"
#include "platform/ThreadedUdpEndpoint.h"
#include "tests/TestSocket.h"
#include "tests/Wait.h"
#include "tests/Wine.h"

namespace dorix {

using namespace dorix::literals;
namespace {

using namespace std::chrono_literals;
using test::TestSocket;
using test::WaitFor;

constexpr Ipv4Address kLoopback(127, 0, 0, 1);

// The process's threads; -1 where the test cannot count them (Windows).
int ThreadCount() {
#ifdef _WIN32
  return -1;
#else
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
  }
  return n;
#endif
}

// Counts what the handler saw, from the receiving thread.
struct Recorder {
  std::mutex m;
  std::vector<std::vector<std::uint8_t>> datagrams;
  std::vector<Peer> peers;
  std::atomic<int> calls{0};
  UdpEndpoint::DatagramHandler Handler() {
    return [this](std::span<const std::uint8_t> d, const Peer& from) {
      std::lock_guard lock(m);
      datagrams.emplace_back(d.begin(), d.end());
      peers.push_back(from);
      ++calls;
    };
  }
};

class EndpointTest : public testing::Test {
 protected:
  void SetUp() override { server.SetDatagramHandler(recorder.Handler()); }
  std::uint16_t Port() const { return server.Port(); }

  Recorder recorder;
  ThreadedUdpEndpoint server;
};

TEST_F(EndpointTest, KeepsItsPortAcrossCloseAndOpen) {
  server.Open();
  const std::uint16_t first = Port();
  ASSERT_NE(first, 0);
  EXPECT_EQ(server.Places().front().ip, "0.0.0.0"_ip);
  server.Close();
  EXPECT_EQ(Port(), first);  // closing keeps what was bound
  server.Open();
  EXPECT_EQ(Port(), first);
}

TEST_F(EndpointTest, SecondOpenBindsTheAddressStoredAfterTheFirst) {
  server.Open();
  const std::uint16_t port = Port();
  server.SetBindingIP("127.0.0.2"_ip);
  TestSocket peer;
  server.Send(kLoopback, peer.Port(), std::vector<std::uint8_t>{1});
  const auto stillWildcard = peer.Receive();
  ASSERT_TRUE(stillWildcard);
  EXPECT_EQ(stillWildcard->fromIp, "127.0.0.1");  // the open endpoint kept its old binding
  server.Close();

  server.Open();
  EXPECT_EQ(server.Places().front().ip, "127.0.0.2"_ip);
  server.Send(kLoopback, peer.Port(), std::vector<std::uint8_t>{2});
  const auto got = peer.Receive();
  ASSERT_TRUE(got);
  if (test::UnderWine()) {
    // Wine, unlike Windows, binds such a socket to the interface that holds the address, and
    // what it sends leaves with that interface's first address (lo: 127.0.0.1).
    EXPECT_EQ(got->fromIp, "127.0.0.1");
  } else {
    EXPECT_EQ(got->fromIp, "127.0.0.2");
  }
  EXPECT_EQ(got->fromPort, port);
}

TEST_F(EndpointTest, OpeningAnOpenEndpointDoesNothing) {
  server.Open();
  const std::uint16_t port = Port();
  const int threads = ThreadCount();
  server.SetBindingIP("127.0.0.2"_ip);
  server.Open();
  EXPECT_TRUE(server.IsOpen());
  EXPECT_EQ(ThreadCount(), threads);
  EXPECT_EQ(Port(), port);
  EXPECT_EQ(server.Places().front().ip, "127.0.0.2"_ip);  // stored, not bound
  TestSocket peer;
  peer.SendTo("127.0.0.1", port, {7});
  ASSERT_TRUE(WaitFor([&] { return recorder.calls == 1; }));
}

// The kept port is in the range the system hands to any program: once another takes it, the
// endpoint moves to a port the system chooses and keeps that one, and never shares a port.
TEST_F(EndpointTest, PortTakenByAnotherSocketMovesTheEndpointToANewPortItKeeps) {
  server.Open();
  const std::uint16_t port = Port();
  server.Close();
  std::uint16_t moved = 0;
  {
    TestSocket taker("0.0.0.0", port);
    ASSERT_TRUE(taker.Bound());
    server.Open();
    EXPECT_TRUE(server.IsOpen());
    moved = Port();
    EXPECT_NE(moved, port);
    EXPECT_NE(moved, 0);
    server.Close();
  }
  server.Open();  // the earlier port is free again, but the endpoint stays where it went
  EXPECT_EQ(Port(), moved);
}

// The places of a search are open together on the one kept port: each request leaves from its
// own place's address, and the answers to every place come in while they are open.
TEST_F(EndpointTest, SeveralPlacesOpenTogetherOnTheKeptPortEachSendingFromItsOwnAddress) {
  server.Open();
  const std::uint16_t port = Port();
  server.Close();
  server.SetPlaces({{"127.0.0.2"_ip, 0}, {"127.0.0.3"_ip, 0}});
  server.Open();
  EXPECT_EQ(Port(), port);
  EXPECT_EQ(server.PlaceError(0), "");
  EXPECT_EQ(server.PlaceError(1), "");
  TestSocket peer;
  server.SendFrom(0, kLoopback, peer.Port(), std::vector<std::uint8_t>{1});
  server.SendFrom(1, kLoopback, peer.Port(), std::vector<std::uint8_t>{2});
  const auto first = peer.Receive(), second = peer.Receive();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->fromPort, port);
  if (test::UnderWine()) {
    // Wine ties a socket bound to an address to that address's interface, so a second address
    // of one interface finds the port taken and takes another, of the system's choice: devices
    // answer to it all the same (below). Wine also sends from lo's first address (see above).
    EXPECT_EQ(first->fromIp, "127.0.0.1");
    EXPECT_EQ(second->fromIp, "127.0.0.1");
    EXPECT_NE(second->fromPort, port);
    EXPECT_NE(second->fromPort, 0);
    EXPECT_EQ(Port(), port);  // the first place's port stays the kept one
  } else {
    EXPECT_EQ(second->fromPort, port);
    EXPECT_EQ(first->fromIp, "127.0.0.2");
    EXPECT_EQ(second->fromIp, "127.0.0.3");
  }
  peer.SendTo("127.0.0.2", first->fromPort, {3});
  peer.SendTo("127.0.0.3", second->fromPort, {4});
  ASSERT_TRUE(WaitFor([&] { return recorder.calls == 2; }));
  EXPECT_THROW(server.SendFrom(2, kLoopback, peer.Port(), std::vector<std::uint8_t>{5}), EndpointError);
}

// An address gone since the inventory fails its own place only; with no place left, the open
// fails with the first place's error.
TEST_F(EndpointTest, PlaceThatCannotBeHadFailsAloneAndTheOthersOpen) {
  if (test::UnderWine()) GTEST_SKIP() << "Wine binds an address the machine does not have (see below)";
  server.SetPlaces({{"10.254.253.252"_ip, 0}, {"127.0.0.2"_ip, 0}});
  server.Open();
  EXPECT_TRUE(server.IsOpen());
  EXPECT_NE(server.PlaceError(0), "");
  EXPECT_EQ(server.PlaceError(1), "");
  TestSocket peer;
  EXPECT_THROW(server.SendFrom(0, kLoopback, peer.Port(), std::vector<std::uint8_t>{1}), EndpointError);
  server.SendFrom(1, kLoopback, peer.Port(), std::vector<std::uint8_t>{2});
  ASSERT_TRUE(peer.Receive());
  server.Close();
  server.SetPlaces({{"10.254.253.252"_ip, 0}, {"10.254.253.251"_ip, 0}});
  EXPECT_THROW(server.Open(), SocketError);
  EXPECT_FALSE(server.IsOpen());
}

TEST_F(EndpointTest, AddressNotOnTheMachineGivesTheSocketError) {
  server.SetBindingIP("10.254.253.252"_ip);
  if (test::UnderWine()) {
    // Wine, unlike Windows, binds an address the machine does not have; the error comes with
    // the first send instead, as an unreachable network (10051). A pass fails all the same.
    server.Open();
    try {
      server.Broadcast(std::vector<std::uint8_t>{1}, 5051);
      FAIL() << "sent from an address the machine does not have";
    } catch (const SocketError& e) {
      EXPECT_EQ(e.LastError(), 10051);
      EXPECT_EQ(std::string(e.what()),
                "Socket Error # 10051\r\nA socket operation was attempted to an unreachable "
                "network.");
    }
    return;
  }
  try {
    server.Open();
    FAIL() << "bound an address the machine does not have";
  } catch (const SocketError& e) {
#ifdef _WIN32
    EXPECT_EQ(e.LastError(), WSAEADDRNOTAVAIL);
    EXPECT_EQ(std::string(e.what()), "Socket Error # 10049\r\nThe requested address is not valid in its context.");
#else
    EXPECT_EQ(e.LastError(), EADDRNOTAVAIL);
    EXPECT_EQ(std::string(e.what()),
              "Socket Error # " + std::to_string(EADDRNOTAVAIL) + "\r\nCannot assign requested address");
#endif
  }
  EXPECT_FALSE(server.IsOpen());
}

TEST_F(EndpointTest, HandsEachDatagramWholeWithItsSender) {
  server.Open();
  TestSocket peer;
  const std::vector<std::uint8_t> big(65507, 0xAB);
  peer.SendTo("127.0.0.1", Port(), {});
  peer.SendTo("127.0.0.1", Port(), {1, 2, 3});
  peer.SendTo("127.0.0.1", Port(), big);
  ASSERT_TRUE(WaitFor([&] { return recorder.calls == 3; }));
  std::lock_guard lock(recorder.m);
  EXPECT_TRUE(recorder.datagrams[0].empty());  // an empty datagram is handed over too
  EXPECT_EQ(recorder.datagrams[1], (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(recorder.datagrams[2], big);
  EXPECT_EQ(recorder.peers[1].ip, kLoopback);
  EXPECT_EQ(recorder.peers[1].port, peer.Port());
}

// Windows refuses a port in a range it keeps for itself (Hyper-V) with WSAEACCES: the endpoint
// moves to another port then, as it does for a port another program holds.
TEST(PortTakenTest, AReservedRangeMovesThePortAsATakenOneDoes) {
#ifdef _WIN32
  EXPECT_TRUE(net::IsPortTaken(WSAEADDRINUSE));
  EXPECT_TRUE(net::IsPortTaken(WSAEACCES));
  EXPECT_FALSE(net::IsPortTaken(WSAEADDRNOTAVAIL));
#else
  EXPECT_TRUE(net::IsPortTaken(EADDRINUSE));
  EXPECT_FALSE(net::IsPortTaken(EACCES));
  EXPECT_FALSE(net::IsPortTaken(EADDRNOTAVAIL));
#endif
}

TEST_F(EndpointTest, TellsTheLocalAddressAndInterfaceEachDatagramCameInOn) {
  server.SetBindingIP("127.0.0.2"_ip);
  server.Open();
  TestSocket peer;
#ifdef _WIN32
  // Bound to its address, which is all Windows tells.
  peer.SendTo("127.0.0.2", Port(), {1});
  ASSERT_TRUE(WaitFor([&] { return recorder.calls == 1; }));
  std::lock_guard lock(recorder.m);
  EXPECT_EQ(recorder.peers[0].local.ip, "127.0.0.2"_ip);
  EXPECT_EQ(recorder.peers[0].local.ifIndex, 0u);
#else
  // Bound to every address; the system says where each datagram came in.
  peer.SendTo("127.0.0.1", Port(), {1});
  ASSERT_TRUE(WaitFor([&] { return recorder.calls == 1; }));
  std::lock_guard lock(recorder.m);
  EXPECT_EQ(recorder.peers[0].local.ip, kLoopback);
  EXPECT_EQ(recorder.peers[0].local.ifIndex, ::if_nametoindex("lo"));
#endif
}

TEST_F(EndpointTest, HandlerErrorDoesNotStopTheThread) {
  std::atomic<int> calls{0};
  server.SetDatagramHandler([&](std::span<const std::uint8_t>, const Peer&) {
    if (++calls == 1) throw std::runtime_error("bad datagram");
  });
  server.Open();
  TestSocket peer;
  peer.SendTo("127.0.0.1", Port(), {1});
  peer.SendTo("127.0.0.1", Port(), {2});
  EXPECT_TRUE(WaitFor([&] { return calls == 2; }));
}

TEST_F(EndpointTest, CloseWithoutTrafficReturnsAtOnce) {
  server.Open();
  std::this_thread::sleep_for(20ms);  // let the thread settle into its wait
  const auto start = std::chrono::steady_clock::now();
  server.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_FALSE(server.IsOpen());
}

TEST_F(EndpointTest, NoHandlerRunsAfterCloseReturnsUnderTraffic) {
  std::atomic<bool> closed{false};
  std::atomic<int> late{0};
  std::atomic<int> calls{0};
  server.SetDatagramHandler([&](std::span<const std::uint8_t>, const Peer&) {
    ++calls;
    if (closed) ++late;
  });
  server.Open();
  const std::uint16_t port = Port();
  std::atomic<bool> sending{true};
  std::thread sender([&] {
    TestSocket peer;
    while (sending) peer.SendTo("127.0.0.1", port, std::vector<std::uint8_t>(512, 1));
  });
  ASSERT_TRUE(WaitFor([&] { return calls > 100; }));
  const auto start = std::chrono::steady_clock::now();
  server.Close();
  closed = true;
  const auto took = std::chrono::steady_clock::now() - start;
  std::this_thread::sleep_for(50ms);
  sending = false;
  sender.join();
  EXPECT_LT(took, 200ms);
  EXPECT_EQ(late, 0);
}

TEST_F(EndpointTest, CloseWaitsForTheRunningHandler) {
  std::atomic<bool> inHandler{false};
  std::atomic<bool> finished{false};
  server.SetDatagramHandler([&](std::span<const std::uint8_t>, const Peer&) {
    inHandler = true;
    std::this_thread::sleep_for(150ms);
    finished = true;
  });
  server.Open();
  TestSocket peer;
  peer.SendTo("127.0.0.1", Port(), {1});
  ASSERT_TRUE(WaitFor([&] { return inHandler.load(); }));
  server.Close();
  EXPECT_TRUE(finished);
}

TEST_F(EndpointTest, DatagramArrivingWhileClosedIsNeverHandled) {
  server.Open();
  const std::uint16_t port = Port();
  server.Close();
  TestSocket peer;
  peer.SendTo("127.0.0.1", port, {1});
  server.Open();
  peer.SendTo("127.0.0.1", port, {2});
  ASSERT_TRUE(WaitFor([&] { return recorder.calls >= 1; }));
  std::this_thread::sleep_for(20ms);
  std::lock_guard lock(recorder.m);
  ASSERT_EQ(recorder.datagrams.size(), 1u);
  EXPECT_EQ(recorder.datagrams[0], (std::vector<std::uint8_t>{2}));
}

TEST_F(EndpointTest, WithoutThreadedEventTheHandlerRunsOnTheClosingThread) {
  std::atomic<std::thread::id> ranOn{};
  server.SetDatagramHandler([&](std::span<const std::uint8_t>, const Peer&) { ranOn = std::this_thread::get_id(); });
  server.Open();
  server.SetThreadedEvent(false);
  TestSocket peer;
  peer.SendTo("127.0.0.1", Port(), {1});
  std::this_thread::sleep_for(50ms);  // the receiving thread now waits for this thread
  EXPECT_EQ(ranOn.load(), std::thread::id{});
  server.Close();  // runs the waiting hand-over, then ends the thread
  EXPECT_EQ(ranOn.load(), std::this_thread::get_id());
}

TEST_F(EndpointTest, WithoutThreadedEventTheHandlerIsPostedToTheUserInterface) {
  std::mutex m;
  std::vector<std::function<void()>> posted;
  std::atomic<std::thread::id> ranOn{};
  server.SetDatagramHandler([&](std::span<const std::uint8_t>, const Peer&) { ranOn = std::this_thread::get_id(); });
  server.SetUiPoster([&](std::function<void()> task) {
    std::lock_guard lock(m);
    posted.push_back(std::move(task));
  });
  server.SetThreadedEvent(false);
  server.Open();
  TestSocket peer;
  peer.SendTo("127.0.0.1", Port(), {1});
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard lock(m);
    return !posted.empty();
  }));
  std::function<void()> task;
  {
    std::lock_guard lock(m);
    task = posted.front();
  }
  task();  // the user-interface thread's turn
  EXPECT_EQ(ranOn.load(), std::this_thread::get_id());
}

}  // namespace
}  // namespace dorix

namespace dorix {
namespace {

// A wake-up never hides a socket that has a datagram, and a datagram from another program to
// the waker's own socket (Windows: a loopback port any local program can send to) never wakes
// it: otherwise the receiving thread would spin and hear nothing.
TEST(WakerTest, WakeUpsNeverHideADatagramAndStrangersCannotWakeIt) {
  net::Waker waker;
  TestSocket device;
  const net::Handle s = net::OpenUdp();
  const std::uint16_t port = net::BindForRequests(s, kLoopback, 0).port;
  net::SetNonBlocking(s);
  device.SendTo("127.0.0.1", port, {1, 2, 3});
  waker.Wake();
  ASSERT_TRUE(test::WaitFor([&] { return !net::WaitReadable({s}, waker, 50).sockets.empty(); }));
  const net::Readiness both = net::WaitReadable({s}, waker, 50);
  EXPECT_TRUE(both.woken);
  EXPECT_EQ(both.sockets, std::vector<std::size_t>{0});
  waker.Reset();
  std::uint8_t buf[16];
  ASSERT_TRUE(net::ReceiveFrom(s, buf).has_value());
  EXPECT_FALSE(net::WaitReadable({s}, waker, 50).woken);
  if (waker.Port() != 0) {
    TestSocket stranger;
    stranger.SendTo("127.0.0.1", waker.Port(), {9});
    EXPECT_FALSE(net::WaitReadable({s}, waker, 200).woken) << "a stray datagram woke the waker";
  }
  net::Close(s);
}

}  // namespace
}  // namespace dorix
