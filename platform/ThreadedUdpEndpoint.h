#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/Socket.h"
#include "platform/UdpEndpoint.h"

namespace dorix {

struct SocketBinding {
  std::string ip = "0.0.0.0";  // empty or 0.0.0.0: every local address
  std::uint16_t port = 0;      // 0: the system chooses
  unsigned ifIndex = 0;        // 0: the interface that holds the address
};

// The program's UDP endpoint. Each open binds every binding to the address and port it holds
// and stores back what was actually bound, so the port chosen at the first open is kept for the
// whole run: devices answer to the port a request came from. When another program has taken
// the kept port since (the system hands ports of its range to any program), the open takes a
// new port the system chooses and keeps that one from then on: no request needs the earlier
// port. One receiving thread serves all bindings and hands each datagram to the datagram
// handler.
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
  void SetBindingIP(const std::string& ip) override { bindings_.front().ip = ip; }
  void SetBindingInterface(unsigned ifIndex) override { bindings_.front().ifIndex = ifIndex; }
  void Send(std::uint32_t ip, std::uint16_t port, std::span<const std::uint8_t> bytes) override;
  void Broadcast(std::span<const std::uint8_t> bytes, std::uint16_t port) override;
  void SetDatagramHandler(DatagramHandler handler) override { onDatagram_ = std::move(handler); }
  // False: each datagram is handed to the user-interface thread and the receiving thread waits
  // until the handler has run there.
  void SetThreadedEvent(bool threaded) override { threadedEvent_ = threaded; }
  // With the event not threaded, how a hand-over reaches the user-interface thread before a close
  // runs it; none by default.
  void SetUiPoster(UiPoster post) { postToUi_ = std::move(post); }

  // Change only while closed.
  std::vector<SocketBinding>& Bindings() { return bindings_; }
  const std::vector<SocketBinding>& Bindings() const { return bindings_; }

  bool broadcastEnabled = true;
  // Receive buffer of the receiving thread; any datagram longer is cut to it.
  std::size_t bufferSize = 1024000;

  // Runs the hand-overs waiting for the user-interface thread; call it on that thread.
  void RunPendingHandovers();

  // How large a queue the kernel keeps for this endpoint's sockets.
  static constexpr int kKernelReceiveBuffer = 8 * 1024 * 1024;

 private:
  void ReceiveLoop();
  void Deliver(std::span<const std::uint8_t> data, const Peer& from);
  std::size_t FirstSocket() const;

  DatagramHandler onDatagram_;
  UiPoster postToUi_;
  std::vector<SocketBinding> bindings_{SocketBinding{}};
  std::vector<net::Handle> sockets_;
  std::vector<net::Local> sources_;  // per socket: where its requests leave from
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
