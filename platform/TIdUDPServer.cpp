#include "platform/TIdUDPServer.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/Errors.h"

namespace dorix {

TIdUDPServer::TIdUDPServer() = default;

TIdUDPServer::~TIdUDPServer() { Close(); }

void TIdUDPServer::SetActive(bool active) {
  if (active) {
    Open();
  } else {
    Close();
  }
}

void TIdUDPServer::Open() {
  if (active_) return;
  std::vector<net::Handle> opened;
  std::vector<net::Local> sources;
  try {
    for (SocketBinding& b : bindings_) {
      // Empty or 0.0.0.0: every local address. Only a dotted quad names an address; no text
      // is ever looked up as a name.
      const auto ip = b.IP.empty() ? std::optional<std::uint32_t>(0) : net::ParseDottedQuad(b.IP);
      if (!ip) throw EIdException("'" + b.IP + "' is not an IPv4 address");
      opened.push_back(net::OpenUdp());
      const net::Handle s = opened.back();
      // No address reuse: a port another program has taken since must fail to bind.
      std::uint16_t port = 0;
      sources.push_back(net::BindForRequests(s, *ip, b.Port, port));
      b.IP = net::ToText(sources.back().ip);
      b.Port = port;
      // A burst of replies from many devices must wait in the kernel, not be dropped there.
      net::SetReceiveBuffer(s, kKernelReceiveBuffer);
      net::SetNonBlocking(s);
      net::SetBroadcast(s, BroadcastEnabled);
    }
    sockets_ = opened;
    sources_ = sources;
    stop_ = false;
    receiverDone_ = false;
    waker_.Reset();
    receiver_ = std::thread(&TIdUDPServer::ReceiveLoop, this);
  } catch (const std::system_error&) {
    for (const net::Handle s : opened) net::Close(s);
    sockets_.clear();
    throw EIdException("Cannot start the receiving thread.");
  } catch (...) {
    for (const net::Handle s : opened) net::Close(s);
    sockets_.clear();
    throw;
  }
  active_ = true;
}

void TIdUDPServer::Close() {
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

std::size_t TIdUDPServer::FirstSocket() const {
  if (!active_ || sockets_.empty()) throw EIdException("Socket is not open.");
  return 0;
}

void TIdUDPServer::Send(std::uint32_t ip, std::uint16_t port, std::span<const std::uint8_t> bytes) {
  const std::size_t i = FirstSocket();
  net::SendTo(sockets_[i], sources_[i], {ip, port}, bytes);
}

void TIdUDPServer::Broadcast(std::span<const std::uint8_t> bytes, std::uint16_t port) {
  const std::size_t i = FirstSocket();
  const net::Handle s = sockets_[i];
  net::SetBroadcast(s, true);
  try {
    net::SendTo(s, sources_[i], {0xFFFFFFFFu, port}, bytes);
  } catch (...) {
    net::SetBroadcast(s, BroadcastEnabled);
    throw;
  }
  net::SetBroadcast(s, BroadcastEnabled);
}

void TIdUDPServer::ReceiveLoop() {
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(BufferSize, 1));
  while (!stop_) {
    for (const std::size_t i : net::WaitReadable(sockets_, waker_, 1000)) {
      while (!stop_) {
        net::Received r;
        bool got = false;
        try {
          got = net::ReceiveFrom(sockets_[i], buffer, r);
        } catch (...) {
          // A receive error drops that datagram only.
        }
        if (!got) break;
        Peer from{net::ToText(r.from.ip), r.from.port, r.local};
        if (from.local.ip == 0 && from.local.ifIndex == 0) from.local = sources_[i];
        Deliver(std::span(buffer.data(), std::min(r.length, buffer.size())), from);
      }
    }
  }
  std::lock_guard lock(handoverMutex_);
  receiverDone_ = true;
  handoverCv_.notify_all();
}

void TIdUDPServer::Deliver(std::span<const std::uint8_t> data, const Peer& from) {
  if (!OnUDPRead) return;
  if (threadedEvent_) {
    try {
      OnUDPRead(data, from);
    } catch (...) {
      // A handler error ends that datagram's handling, not the thread.
    }
    return;
  }
  Handover h{[&] { OnUDPRead(data, from); }};
  {
    std::lock_guard lock(handoverMutex_);
    handovers_.push_back(&h);
  }
  handoverCv_.notify_all();
  if (PostToUi) PostToUi([this] { RunPendingHandovers(); });
  std::unique_lock lock(handoverMutex_);
  handoverCv_.wait(lock, [&] { return h.done; });
}

void TIdUDPServer::RunPendingHandovers() {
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
