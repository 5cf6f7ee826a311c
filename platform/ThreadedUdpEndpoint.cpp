#include "platform/ThreadedUdpEndpoint.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

#include "platform/Errors.h"
#include "platform/ScopeExit.h"
#include "protocol/Ipv4.h"

namespace dorix {

ThreadedUdpEndpoint::ThreadedUdpEndpoint() = default;

ThreadedUdpEndpoint::~ThreadedUdpEndpoint() { Close(); }

net::Bound ThreadedUdpEndpoint::Bind(net::Handle s, Ipv4Address local, unsigned ifIndex) {
  // No address reuse: a port another program holds is never shared with it.
  try {
    return net::BindForRequests(s, local, port_, ifIndex);
  } catch (const PortInUseError&) {
    if (port_ == 0) throw;  // not even a port of the system's choice: nothing to be had
    return net::BindForRequests(s, local, 0, ifIndex);
  }
}

void ThreadedUdpEndpoint::Open() {
  if (active_) return;
  std::vector<net::Handle> opened;
  std::vector<net::Local> socketLocal;
  // An open that fails leaves no socket behind.
  ScopeExit closeOpened([&] {
    for (const net::Handle s : opened) net::Close(s);
  });
  placeSocket_.assign(places_.size(), kNotOpen);
  placeSource_.assign(places_.size(), net::Local{});
  placeError_.assign(places_.size(), nullptr);
  // Places on one interface (POSIX) or with one address (Windows) share a socket.
  std::map<std::uint64_t, std::size_t> socketOf;
  for (std::size_t i = 0; i < places_.size(); ++i) {
    const SendPlace& p = places_[i];
    try {
      // 0.0.0.0: every local address.
      net::Local source = net::SourceFor(p.ip, p.ifIndex);
      const std::uint64_t key = net::kSocketPerInterface ? source.ifIndex : p.ip.Number();
      if (const auto known = socketOf.find(key); known != socketOf.end()) {
        placeSocket_[i] = known->second;
      } else {
        const net::Handle s = net::OpenUdp();
        net::Bound bound;
        try {
          bound = Bind(s, p.ip, source.ifIndex);
          // A burst of replies from many devices must wait in the kernel, not be dropped there.
          net::SetReceiveBuffer(s, kernelReceiveBuffer, receiveBeyondLimit);
          // A sweep asks many hosts whose address resolution may never come: their requests
          // wait in the send queue meanwhile.
          net::SetSendBuffer(s, kKernelSendBuffer);
          net::SetNonBlocking(s);
          net::SetBroadcast(s, broadcastEnabled);
        } catch (...) {
          net::Close(s);
          throw;
        }
        // The first socket's port is kept; a later socket may have found it taken on its own.
        if (opened.empty()) port_ = bound.port;
        opened.push_back(s);
        socketLocal.push_back(bound.source);
        placeSocket_[i] = opened.size() - 1;
        socketOf[key] = placeSocket_[i];
        source = bound.source;
      }
      placeSource_[i] = source;
    } catch (...) {
      placeError_[i] = std::current_exception();
    }
  }
  if (!places_.empty() && std::find(placeError_.begin(), placeError_.end(), nullptr) == placeError_.end()) {
    std::rethrow_exception(placeError_.front());  // no place could be had
  }
  sockets_ = opened;
  socketLocal_ = socketLocal;
  stop_ = false;
  receiverDone_ = false;
  waker_.Reset();
  try {
    receiver_ = std::thread(&ThreadedUdpEndpoint::ReceiveLoop, this);
  } catch (const std::system_error&) {
    sockets_.clear();
    socketLocal_.clear();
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
      handoverCv_.wait_for(lock, std::chrono::milliseconds(5), [this] { return receiverDone_ || !handovers_.empty(); });
    }
  }
  receiver_.join();
  // Closed only after the thread has ended, so it never polls a descriptor reused elsewhere.
  for (const net::Handle s : sockets_) net::Close(s);
  sockets_.clear();
  socketLocal_.clear();
  placeSocket_.assign(placeSocket_.size(), kNotOpen);
  active_ = false;
}

int ThreadedUdpEndpoint::KernelReceiveBuffer() const {
  return sockets_.empty() ? 0 : net::ReceiveBuffer(sockets_.front());
}

std::string ThreadedUdpEndpoint::PlaceError(std::size_t place) const {
  if (place >= placeError_.size() || !placeError_[place]) return {};
  try {
    std::rethrow_exception(placeError_[place]);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

std::pair<net::Handle, net::Local> ThreadedUdpEndpoint::Opened(std::size_t place) const {
  if (!active_ || place >= placeSocket_.size() || placeSocket_[place] == kNotOpen) {
    throw EndpointError("Socket is not open.");
  }
  return {sockets_[placeSocket_[place]], placeSource_[place]};
}

void ThreadedUdpEndpoint::SendFrom(std::size_t place, Ipv4Address to, std::uint16_t port,
                                   std::span<const std::uint8_t> bytes) {
  const auto [s, source] = Opened(place);
  net::SendTo(s, source, {to, port}, bytes);
}

void ThreadedUdpEndpoint::BroadcastFrom(std::size_t place, std::span<const std::uint8_t> bytes, std::uint16_t port) {
  const auto opened = Opened(place);
  const net::Handle s = opened.first;
  const net::Local& source = opened.second;
  net::SetBroadcast(s, true);
  // The permission goes back to the endpoint's setting whether or not the send succeeds.
  ScopeExit restore([&] {
    try {
      net::SetBroadcast(s, broadcastEnabled);
    } catch (...) {
    }
  });
  net::SendTo(s, source, {Ipv4Address::LimitedBroadcast(), port}, bytes);
}

void ThreadedUdpEndpoint::ReceiveLoop() {
  // A burst of answers is read several datagrams a call: each slot holds the largest datagram
  // there is (or bufferSize, when smaller), so the slots together are about what one buffer of
  // bufferSize was.
  const std::size_t slotSize = std::clamp<std::size_t>(bufferSize, 1, kLargestDatagram);
  const std::size_t slotCount = std::clamp<std::size_t>(bufferSize / slotSize, 1, kBatch);
  // Left as it comes: each read writes what it hands on, and untouched pages cost nothing.
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(slotSize * slotCount);
  std::vector<std::span<std::uint8_t>> slotViews;
  for (std::size_t k = 0; k < slotCount; ++k) slotViews.emplace_back(buffer.get() + k * slotSize, slotSize);
  std::vector<net::Received> received(slotCount);
  while (!stop_) {
    const net::Readiness ready = net::WaitReadable(sockets_, waker_, 1000);
    // A wake-up without a stop is drained here, so it never keeps the wait returning at once.
    if (ready.woken && !stop_) waker_.Reset();
    for (const std::size_t i : ready.sockets) {
      while (!stop_) {
        std::size_t n = 0;
        try {
          n = net::ReceiveMany(sockets_[i], slotViews, received);
          if (n == 0) break;
        } catch (...) {
          break;  // a receive error drops that datagram only; the next wait goes on
        }
        for (std::size_t k = 0; k < n && !stop_; ++k) {
          const net::Received& r = received[k];
          Peer from{r.from.ip, r.from.port, r.local, !r.to.IsUnspecified() && r.to == r.local.ip};
          if (from.local == net::Local{}) from.local = socketLocal_[i];
          Deliver(slotViews[k].first(std::min(r.length, slotSize)), from);
        }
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
