// dorix-devsim: emulates DORIX devices on UDP port 5051 for tests and integrators.
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Socket.h"
#include "protocol/Datagram.h"
#include "protocol/Messages.h"
#include "tools/devsim/Emulator.h"

namespace {

using namespace dorix;

const char kUsage[] =
    "usage: dorix-devsim [options]\n"
    "  --device DEVICE   one emulated device, e.g.\n"
    "                    mac=00:0E:0C:0A:FF:01,model=DORIX-100,ip=10.0.0.5,mask=255.255.255.0,\n"
    "                    gw=10.0.0.1,web=80,sport=5051,sip=10.0.0.200,tid=7\n"
    "                    [,refuse][,silent][,broadcast][,repeat=N]\n"
    "                    refuse: refuses address changes; silent: applies them without an\n"
    "                    answer; broadcast: answers to 255.255.255.255 at the requester's port;\n"
    "                    repeat: sends each search answer N times\n"
    "  --devices FILE    one DEVICE per line ('#' starts a comment)\n"
    "  --count N         N generated devices (MAC 02:00:00:00:00:01 upwards)\n"
    "  --first A.B.C.D   address of the first generated device (default 192.168.1.10)\n"
    "  --mac-prefix X:Y:Z first three bytes of the generated MACs (default 02:00:00)\n"
    "  --pair            two records per 1024-byte datagram\n"
    "  --delay-ms N      wait before answering\n"
    "  --junk            after answering a search, flood the requester with junk of every\n"
    "                    length from 0 to 65507 bytes (none of it a record)\n"
    "  --bind A.B.C.D    address to listen on (default 0.0.0.0)\n"
    "  --port N          port to listen on (default 5051)\n"
    "  --log FILE        log every datagram received and sent (default: standard error)\n"
    "  --ready-file FILE written once the port is bound\n"
    "  --max-seconds N   end after N seconds (default: run until SIGINT or SIGTERM)\n";

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "dorix-devsim: " << message << "\n";
  std::exit(2);
}

std::string Endpoint(net::Address a) { return net::ToText(a.ip) + ":" + std::to_string(a.port); }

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
void SendBroadcast(net::Handle s, const devsim::Answer& a, unsigned arrivedOn, std::uint16_t port) {
  const std::uint32_t own = wire::ToNumber(a.from);
  try {
    net::SendTo(s, {own, arrivedOn}, {0xFFFFFFFFu, port}, a.bytes);
  } catch (const std::exception&) {
    net::SendTo(s, {0, arrivedOn}, {0xFFFFFFFFu, port}, a.bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<devsim::EmulatedDevice> devices;
  int count = 0;
  wire::Ipv4 first = {192, 168, 1, 10};
  std::array<std::uint8_t, 3> macPrefix = {0x02, 0x00, 0x00};
  bool paired = false;
  int delayMs = 0;
  bool junk = false;
  std::string bindIp = "0.0.0.0";
  int port = wire::kDiscoveryPort;
  std::string logPath, readyPath;
  int maxSeconds = 0;

  auto addDevice = [&](const std::string& description) {
    std::string error;
    auto dev = devsim::ParseDevice(description, error);
    if (!dev) Fail(error + " in '" + description + "'");
    devices.push_back(*dev);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) Fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--device") {
      addDevice(next());
    } else if (a == "--devices") {
      std::ifstream in(next());
      if (!in) Fail("cannot read " + std::string(argv[i]));
      for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        line.erase(0, line.find_first_not_of(" \t\r"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (!line.empty()) addDevice(line);
      }
    } else if (a == "--count") {
      count = std::stoi(next());
    } else if (a == "--first") {
      std::string error;
      auto probe = devsim::ParseDevice("mac=00:00:00:00:00:00,ip=" + next(), error);
      if (!probe) Fail("bad --first: " + error);
      first = probe->record.address;
    } else if (a == "--mac-prefix") {
      std::string error;
      auto probe = devsim::ParseDevice("mac=" + next() + ":00:00:00", error);
      if (!probe) Fail("bad --mac-prefix: " + error);
      std::copy_n(probe->record.mac.begin(), 3, macPrefix.begin());
    } else if (a == "--pair") {
      paired = true;
    } else if (a == "--junk") {
      junk = true;
    } else if (a == "--delay-ms") {
      delayMs = std::stoi(next());
    } else if (a == "--bind") {
      bindIp = next();
    } else if (a == "--port") {
      port = std::stoi(next());
    } else if (a == "--log") {
      logPath = next();
    } else if (a == "--ready-file") {
      readyPath = next();
    } else if (a == "--max-seconds") {
      maxSeconds = std::stoi(next());
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      Fail("unknown option " + a + "\n" + kUsage);
    }
  }
  if (count > 0) {
    const auto generated = devsim::GenerateDevices(count, first, macPrefix);
    devices.insert(devices.end(), generated.begin(), generated.end());
  }

  std::FILE* log = stderr;
  if (!logPath.empty() && !(log = std::fopen(logPath.c_str(), "a"))) Fail("cannot write " + logPath);

  const auto bindAddress = net::ParseDottedQuad(bindIp);
  if (!bindAddress) Fail("bad --bind " + bindIp);
  net::Handle s = net::kNoSocket;
  try {
    s = net::OpenUdp();
    // Requests come in on every address (or the one given); answers leave as the request came.
    net::BindForRequests(s, *bindAddress, static_cast<std::uint16_t>(port));
    net::SetSendBuffer(s, 4 * 1024 * 1024);  // a burst of 2000 records leaves in one go
    net::SetBroadcast(s, true);
  } catch (const std::exception& e) {
    Fail("cannot bind " + bindIp + ":" + std::to_string(port) + ": " + e.what());
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::fprintf(log, "ready %s:%d devices=%zu\n", bindIp.c_str(), port, devices.size());
  std::fflush(log);
  if (!readyPath.empty()) std::ofstream(readyPath) << "ready\n";

  devsim::Emulator emulator(std::move(devices));
  emulator.SetPaired(paired);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
  std::vector<std::uint8_t> buf(65536);
  net::Waker never;  // the loop ends by its deadline or a signal, checked every 200 ms
  while (!gStop && (maxSeconds == 0 || std::chrono::steady_clock::now() < deadline)) {
    if (net::WaitReadable({s}, never, 200).empty()) continue;
    std::optional<net::Received> r;
    try {
      r = net::ReceiveFrom(s, buf);
    } catch (const std::exception&) {
    }
    if (!r) continue;
    const net::Address from = r->from;
    const unsigned arrivedOn = r->local.ifIndex;
    const std::vector<std::uint8_t> request(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(
                                                                          std::min(r->length, buf.size())));
    // rx <source address:port> <destination address> <length> <bytes in hex>
    std::fprintf(log, "rx %s %s %zu %s\n", Endpoint(from).c_str(), r->to ? net::ToText(r->to).c_str() : "?",
                 request.size(), devsim::Hex(request.data(), request.size()).c_str());
    std::fflush(log);
    const auto answers = emulator.Handle(request);
    if (answers.empty()) continue;
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    // The program listens on the port its request came from.
    int broadcasts = 0;
    for (const auto& a : answers) {
      try {
        if (a.broadcast) {
          SendBroadcast(s, a, arrivedOn, from.port);
        } else {
          net::SendTo(s, {}, from, a.bytes);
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
    if (junk && IsSearchRequest(request)) {
      std::size_t sent = 0;
      for (std::size_t length = 0; length <= 65507 && !gStop; ++length) {
        try {
          net::SendTo(s, {}, from, devsim::Junk(length, 7));
          ++sent;
        } catch (const std::exception&) {
        }
      }
      std::fprintf(log, "junk %s %zu\n", Endpoint(from).c_str(), sent);
      std::fflush(log);
    }
  }
  net::Close(s);
  return 0;
}
