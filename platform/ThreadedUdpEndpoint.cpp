#include "platform/ThreadedUdpEndpoint.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/Errors.h"
#include "platform/ScopeExit.h"
#include "protocol/Ipv4.h"

namespace dorix {

ThreadedUdpEndpoint::ThreadedUdpEndpoint() = default;

ThreadedUdpEndpoint::~ThreadedUdpEndpoint() { Close(); }

void ThreadedUdpEndpoint::Open() {
  if (active_) return;
  std::vector<net::Handle> opened;
  std::vector<net::Local> sources;
  // An open that fails leaves no socket behind.
  ScopeExit closeOpened([&] {
    for (const net::Handle s : opened) net::Close(s);
  });
  for (SocketBinding& b : bindings_) {
    // Empty or 0.0.0.0: every local address. Only a dotted quad names an address; no text is
    // ever looked up as a name.
    const auto ip = b.ip.empty() ? std::optional<Ipv4Address>(Ipv4Address()) : Ipv4Address::Read(b.ip);
    if (!ip) throw EndpointError("'" + b.ip + "' is not an IPv4 address");
    opened.push_back(net::OpenUdp());
    const net::Handle s = opened.back();
    // No address reuse: a port another program holds is never shared with it.
    net::Bound bound;
    try {
      bound = net::BindForRequests(s, ip->Number(), b.port, b.ifIndex);
    } catch (const PortInUseError&) {
      if (b.port == 0) throw;  // not even a port of the system's choice: nothing to be had
      bound = net::BindForRequests(s, ip->Number(), 0, b.ifIndex);
    }
    sources.push_back(bound.source);
    b.ip = Ipv4Address(bound.source.ip).Text();
    b.port = bound.port;
    // A burst of replies from many devices must wait in the kernel, not be dropped there.
    net::SetReceiveBuffer(s, kKernelReceiveBuffer);
    net::SetNonBlocking(s);
    net::SetBroadcast(s, broadcastEnabled);
  }
  sockets_ = opened;
  sources_ = sources;
  stop_ = false;
  receiverDone_ = false;
  waker_.Reset();
  try {
    receiver_ = std::thread(&ThreadedUdpEndpoint::ReceiveLoop, this);
  } catch (const std::system_error&) {
    sockets_.clear();
    sources_.clear();
    throw EndpointError("Cannot start the receiving thread.");
  }
  closeOpened.Dismiss();
  active_ = true;
}

void ThreadedUdpEndpoint::Close() {
  if (!active_) return;
  stop_ = true;
  waker_.Wake();
  {
    // Hand-overs still waiting for this thread are run here, so the receiving thread can end.
    std::unique_lock lock(handoverMutex_);
    while (!receiverDone_) {
      lock.unlock();
      RunPendingHandovers();
      lock.lock();
      handoverCv_.wait_for(lock, std::chrono::milliseconds(5),
                           [this] { return receiverDone_ || !handovers_.empty(); });
    }
  }
  receiver_.join();
  // Closed only after the thread has ended, so it never polls a descriptor reused elsewhere.
  for (const net::Handle s : sockets_) net::Close(s);
  sockets_.clear();
  sources_.clear();
  active_ = false;
}

std::size_t ThreadedUdpEndpoint::FirstSocket() const {
  if (!active_ || sockets_.empty()) throw EndpointError("Socket is not open.");
  return 0;
}

void ThreadedUdpEndpoint::Send(std::uint32_t ip, std::uint16_t port, std::span<const std::uint8_t> bytes) {
  const std::size_t i = FirstSocket();
  net::SendTo(sockets_[i], sources_[i], {ip, port}, bytes);
}

void ThreadedUdpEndpoint::Broadcast(std::span<const std::uint8_t> bytes, std::uint16_t port) {
  const std::size_t i = FirstSocket();
  const net::Handle s = sockets_[i];
  net::SetBroadcast(s, true);
  // The permission goes back to the endpoint's setting whether or not the send succeeds.
  ScopeExit restore([&] {
    try {
      net::SetBroadcast(s, broadcastEnabled);
    } catch (...) {
    }
  });
  net::SendTo(s, sources_[i], {0xFFFFFFFFu, port}, bytes);
}

void ThreadedUdpEndpoint::ReceiveLoop() {
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(bufferSize, 1));
  while (!stop_) {
    const net::Readiness ready = net::WaitReadable(sockets_, waker_, 1000);
    // A wake-up without a stop is drained here, so it never keeps the wait returning at once.
    if (ready.woken && !stop_) waker_.Reset();
    for (const std::size_t i : ready.sockets) {
      while (!stop_) {
        std::optional<net::Received> r;
        try {
          r = net::ReceiveFrom(sockets_[i], buffer);
          if (!r) break;
        } catch (...) {
          break;  // a receive error drops that datagram only; the next wait goes on
        }
        Peer from{Ipv4Address(r->from.ip).Text(), r->from.port, r->local, r->to != 0 && r->to == r->local.ip};
        if (from.local.ip == 0 && from.local.ifIndex == 0) from.local = sources_[i];
        Deliver(std::span(buffer.data(), std::min(r->length, buffer.size())), from);
      }
    }
  }
  std::lock_guard lock(handoverMutex_);
  receiverDone_ = true;
  handoverCv_.notify_all();
}

void ThreadedUdpEndpoint::Deliver(std::span<const std::uint8_t> data, const Peer& from) {
  if (!onDatagram_) return;
  if (threadedEvent_) {
    try {
      onDatagram_(data, from);
    } catch (...) {
      // A handler error ends that datagram's handling, not the thread.
    }
    return;
  }
  Handover h{[&] { onDatagram_(data, from); }};
  {
    std::lock_guard lock(handoverMutex_);
    handovers_.push_back(&h);
  }
  handoverCv_.notify_all();
  if (postToUi_) postToUi_([this] { RunPendingHandovers(); });
  std::unique_lock lock(handoverMutex_);
  handoverCv_.wait(lock, [&] { return h.done; });
}

void ThreadedUdpEndpoint::RunPendingHandovers() {
  for (;;) {
    Handover* h = nullptr;
    {
      std::lock_guard lock(handoverMutex_);
      if (handovers_.empty()) return;
      h = handovers_.front();
      handovers_.pop_front();
    }
    try {
      h->task();
    } catch (...) {
    }
    {
      std::lock_guard lock(handoverMutex_);
      h->done = true;
    }
    handoverCv_.notify_all();
  }
}

}  // namespace dorix
