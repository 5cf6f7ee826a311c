#include "platform/TIdUDPServer.h"

#include <algorithm>
#include <chrono>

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
  try {
    for (SocketBinding& b : bindings_) {
      opened.push_back(net::OpenUdp());
      const net::Handle s = opened.back();
      // No address reuse: a port another program has taken since must fail to bind.
      net::Bind(s, b.IP, b.Port);
      const net::Address local = net::LocalAddress(s);
      b.IP = net::ToText(local.ip);
      b.Port = local.port;
      // A burst of replies from many devices must wait in the kernel, not be dropped there.
      net::SetReceiveBuffer(s, kKernelReceiveBuffer);
      net::SetNonBlocking(s);
      net::SetBroadcast(s, BroadcastEnabled);
    }
    sockets_ = opened;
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
  active_ = false;
}

net::Handle TIdUDPServer::FirstSocket() const {
  if (!active_ || sockets_.empty()) throw EIdException("Socket is not open.");
  return sockets_.front();
}

void TIdUDPServer::Send(const std::string& host, std::uint16_t port, std::span<const std::uint8_t> bytes) {
  const net::Handle s = FirstSocket();
  net::SendTo(s, {net::ResolveHost(host), port}, bytes);
}

void TIdUDPServer::Broadcast(std::span<const std::uint8_t> bytes, std::uint16_t port) {
  const net::Handle s = FirstSocket();
  net::SetBroadcast(s, true);
  try {
    net::SendTo(s, {0xFFFFFFFFu, port}, bytes);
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
        std::size_t length = 0;
        net::Address from;
        bool got = false;
        try {
          got = net::ReceiveFrom(sockets_[i], buffer, length, from);
        } catch (...) {
          // A receive error drops that datagram only.
        }
        if (!got) break;
        Deliver(std::span(buffer.data(), std::min(length, buffer.size())), Peer{net::ToText(from.ip), from.port});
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
