#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Socket.h"
#include "platform/UdpEndpoint.h"

namespace dorix {

// The program's UDP endpoint. The first open binds a port the system chooses, and every later
// open binds that port again, for every place: devices answer to the port a request came from,
// so one port serves every local address. When another program has taken the kept port since
// (the system hands ports of its range to any program), the open takes a new port the system
// chooses and keeps that one from then on: no request needs the earlier port. The places of an
// open are all open together, each with a socket of its own interface (POSIX: the places of
// one interface share it, and each send names its source) or of its own address (Windows).
// One receiving thread serves all sockets and hands each datagram to the datagram handler.
class ThreadedUdpEndpoint final : public UdpEndpoint {
 public:
  // Runs a task on the user-interface thread without waiting for it.
  using UiPoster = std::function<void(std::function<void()>)>;

  ThreadedUdpEndpoint();
  ~ThreadedUdpEndpoint() override;
  ThreadedUdpEndpoint(const ThreadedUdpEndpoint&) = delete;
  ThreadedUdpEndpoint& operator=(const ThreadedUdpEndpoint&) = delete;

  bool IsOpen() const override { return active_; }
  void Open() override;
  void Close() override;
  void SetPlaces(std::vector<SendPlace> places) override { places_ = std::move(places); }
  std::string PlaceError(std::size_t place) const override;
  void SendFrom(std::size_t place, Ipv4Address to, std::uint16_t port, std::span<const std::uint8_t> bytes) override;
  void BroadcastFrom(std::size_t place, std::span<const std::uint8_t> bytes, std::uint16_t port) override;
  void SetDatagramHandler(DatagramHandler handler) override { onDatagram_ = std::move(handler); }
  // False: each datagram is handed to the user-interface thread and the receiving thread waits
  // until the handler has run there.
  void SetThreadedEvent(bool threaded) override { threadedEvent_ = threaded; }
  // With the event not threaded, how a hand-over reaches the user-interface thread before a close
  // runs it; none by default.
  void SetUiPoster(UiPoster post) { postToUi_ = std::move(post); }

  const std::vector<SendPlace>& Places() const { return places_; }
  // The kept port; 0 before the first open.
  std::uint16_t Port() const { return port_; }

  bool broadcastEnabled = true;
  // Receive buffer of the receiving thread; any datagram longer is cut to it.
  std::size_t bufferSize = 1024000;
  static constexpr std::size_t kLargestDatagram = 65536;  // UDP carries at most 65507 bytes
  static constexpr std::size_t kBatch = 64;               // datagrams read in one call at most

  // Runs the hand-overs waiting for the user-interface thread; call it on that thread.
  void RunPendingHandovers();

  // How large a queue the kernel keeps for this endpoint's sockets.
  static constexpr int kKernelReceiveBuffer = 8 * 1024 * 1024;
  static constexpr int kKernelSendBuffer = 4 * 1024 * 1024;
  // The receive queue asked of the kernel at the next open, and whether beyond the system's
  // limit where the program has the right (an administrator's run); a user gets the limit.
  int kernelReceiveBuffer = kKernelReceiveBuffer;
  bool receiveBeyondLimit = true;
  // The receive queue the kernel keeps for the first open socket; 0 when none is open.
  int KernelReceiveBuffer() const;

 private:
  // Binds s to `local` on the kept port, or on a new one when another program has taken it.
  net::Bound Bind(net::Handle s, Ipv4Address local, unsigned ifIndex);
  void ReceiveLoop();
  void Deliver(std::span<const std::uint8_t> data, const Peer& from);
  // The open place's socket and source; "Socket is not open." for any other.
  std::pair<net::Handle, net::Local> Opened(std::size_t place) const;

  DatagramHandler onDatagram_;
  UiPoster postToUi_;
  std::vector<SendPlace> places_{SendPlace{}};
  std::uint16_t port_ = 0;
  std::vector<net::Handle> sockets_;
  std::vector<net::Local> socketLocal_;  // per socket: its bound address, where a datagram does not say
  static constexpr std::size_t kNotOpen = static_cast<std::size_t>(-1);
  // Per place of the last open: its socket's index (npos: not open), its source, why not open.
  std::vector<std::size_t> placeSocket_;
  std::vector<net::Local> placeSource_;
  std::vector<std::exception_ptr> placeError_;
  bool active_ = false;
  std::atomic<bool> threadedEvent_{true};
  std::atomic<bool> stop_{false};
  net::Waker waker_;
  std::thread receiver_;

  // Hand-overs to the user-interface thread when the event is not threaded.
  struct Handover {
    std::function<void()> task;
    bool done = false;
  };
  std::mutex handoverMutex_;
  std::condition_variable handoverCv_;
  std::deque<Handover*> handovers_;
  bool receiverDone_ = false;
};

}  // namespace dorix
