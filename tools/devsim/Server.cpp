#include "tools/devsim/Server.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ScopeExit.h"
#include "protocol/Datagram.h"
#include "protocol/Messages.h"

namespace dorix::devsim {
namespace {

std::string Endpoint(net::Address a) { return a.ip.Text() + ":" + std::to_string(a.port); }

const char* Kind(const std::vector<std::uint8_t>& d) {
  switch (Classify(d)) {
    case DatagramKind::OneRecord: return "record";
    case DatagramKind::TwoRecords: return "records";
    case DatagramKind::Accepted: return "accepted";
    case DatagramKind::Refused: return "refused";
    case DatagramKind::Ignore: break;
  }
  return "other";
}

// To 255.255.255.255 at the requester's port, out of the interface the request came in on and
// from the device's own address where this host has it, else from the interface's address.
void SendBroadcast(net::Handle s, const Answer& a, unsigned arrivedOn, std::uint16_t port) {
  const net::Address to{Ipv4Address::LimitedBroadcast(), port};
  try {
    net::SendTo(s, {a.from, arrivedOn}, to, a.bytes);
  } catch (const std::exception&) {
    net::SendTo(s, {Ipv4Address(), arrivedOn}, to, a.bytes);
  }
}

// To the requester, from the device's own address where this host has it (as a real device
// answers), else from whatever address the system picks.
void SendUnicast(net::Handle s, const Answer& a, net::Address to) {
  try {
    net::SendTo(s, {a.from, 0}, to, a.bytes);
  } catch (const std::exception&) {
    net::SendTo(s, {}, to, a.bytes);
  }
}

void SendJunk(net::Handle s, net::Address to, std::FILE* log, const volatile std::sig_atomic_t& stop) {
  std::size_t sent = 0;
  for (std::size_t length = 0; length <= 65507 && !stop; ++length) {
    try {
      net::SendTo(s, {}, to, Junk(length, 7));
      ++sent;
    } catch (const std::exception&) {
    }
  }
  std::fprintf(log, "junk %s %zu\n", Endpoint(to).c_str(), sent);
  std::fflush(log);
}

}  // namespace

net::Handle BindServer(const Options& options) {
  const net::Handle s = net::OpenUdp();
  ScopeExit close([&] { net::Close(s); });
  net::BindForRequests(s, options.bind, options.port);
  net::SetSendBuffer(s, 4 * 1024 * 1024);  // a burst of 2000 records leaves in one go
  net::SetBroadcast(s, true);
  close.Dismiss();
  return s;
}

void Serve(net::Handle s, Emulator& emulator, const Options& options, std::FILE* log,
           const volatile std::sig_atomic_t& stop) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.maxSeconds);
  std::vector<std::uint8_t> buf(65536);
  net::Waker never;  // the loop ends by its deadline or a signal, checked every 200 ms
  while (!stop && (options.maxSeconds == 0 || std::chrono::steady_clock::now() < deadline)) {
    if (net::WaitReadable({s}, never, 200).sockets.empty()) continue;
    std::optional<net::Received> r;
    try {
      r = net::ReceiveFrom(s, buf);
    } catch (const std::exception&) {
    }
    if (!r) continue;
    const net::Address from = r->from;
    const unsigned arrivedOn = r->local.ifIndex;
    const std::vector<std::uint8_t> request(buf.begin(),
                                            buf.begin() + static_cast<std::ptrdiff_t>(std::min(r->length, buf.size())));
    // rx <source address:port> <destination address> <length> <bytes in hex>
    std::fprintf(log, "rx %s %s %zu %s\n", Endpoint(from).c_str(), !r->to.IsUnspecified() ? r->to.Text().c_str() : "?",
                 request.size(), Hex(request.data(), request.size()).c_str());
    std::fflush(log);
    const auto answers = emulator.Handle(request);
    if (answers.empty()) continue;
    if (options.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.delayMs));
    // The program listens on the port its request came from.
    int broadcasts = 0;
    for (const auto& a : answers) {
      try {
        if (a.broadcast) {
          SendBroadcast(s, a, arrivedOn, from.port);
        } else {
          SendUnicast(s, a, from);
        }
      } catch (const std::exception& e) {
        std::fprintf(log, "error %s %s\n", Endpoint(from).c_str(), e.what());
      }
      broadcasts += a.broadcast;
    }
    // tx <requester address:port> <datagrams> <kind of the first> [<n> by broadcast]
    std::fprintf(log, "tx %s %zu %s", Endpoint(from).c_str(), answers.size(), Kind(answers.front().bytes));
    if (broadcasts > 0) std::fprintf(log, " %d by broadcast", broadcasts);
    std::fprintf(log, "\n");
    std::fflush(log);
    if (options.junk && IsSearchRequest(request)) SendJunk(s, from, log, stop);
  }
}

}  // namespace dorix::devsim
