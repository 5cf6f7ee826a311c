// dorix-devsim: emulates DORIX devices on UDP port 5051 for tests and integrators.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/uio.h>
#include <sys/socket.h>
#include <unistd.h>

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

std::string Endpoint(const sockaddr_in& sa) {
  char ip[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &sa.sin_addr, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(ntohs(sa.sin_port));
}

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
// from the device's own address where this host has it; else from the interface's address.
bool SendBroadcast(int s, const devsim::Answer& a, int ifIndex, std::uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  to.sin_port = htons(port);
  for (const bool ownAddress : {true, false}) {
    iovec iov{const_cast<std::uint8_t*>(a.bytes.data()), a.bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr m{};
    m.msg_name = &to;
    m.msg_namelen = sizeof to;
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = ifIndex;
    if (ownAddress) std::memcpy(&info.ipi_spec_dst, a.from.data(), 4);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    if (sendmsg(s, &m, 0) >= 0) return true;
  }
  return false;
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

  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) Fail(std::strerror(errno));
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, bindIp.c_str(), &local.sin_addr) != 1) Fail("bad --bind " + bindIp);
  if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    Fail("cannot bind " + bindIp + ":" + std::to_string(port) + ": " + std::strerror(errno));
  }
  const int big = 4 * 1024 * 1024;
  setsockopt(s, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  const int on = 1;
  // To log where each request was sent, and to answer by broadcast on the interface it came in.
  setsockopt(s, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::fprintf(log, "ready %s:%d devices=%zu\n", bindIp.c_str(), port, devices.size());
  std::fflush(log);
  if (!readyPath.empty()) std::ofstream(readyPath) << "ready\n";

  devsim::Emulator emulator(std::move(devices));
  emulator.SetPaired(paired);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
  std::vector<std::uint8_t> buf(65536);
  while (!gStop && (maxSeconds == 0 || std::chrono::steady_clock::now() < deadline)) {
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    sockaddr_in from{};
    iovec iov{buf.data(), buf.size()};
    alignas(cmsghdr) char control[256];
    msghdr m{};
    m.msg_name = &from;
    m.msg_namelen = sizeof from;
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(s, &m, 0);
    if (n < 0) continue;
    std::string to = "?";
    int arrivedOn = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
        in_pktinfo info;
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &info.ipi_addr, ip, sizeof ip);
        to = ip;
        arrivedOn = info.ipi_ifindex;
      }
    }
    const std::vector<std::uint8_t> request(buf.begin(), buf.begin() + n);
    // rx <source address:port> <destination address> <length> <bytes in hex>
    std::fprintf(log, "rx %s %s %zd %s\n", Endpoint(from).c_str(), to.c_str(), n,
                 devsim::Hex(request.data(), request.size()).c_str());
    std::fflush(log);
    const auto answers = emulator.Handle(request);
    if (answers.empty()) continue;
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    // The program listens on the port its request came from.
    int broadcasts = 0;
    for (const auto& a : answers) {
      const bool sent = a.broadcast ? SendBroadcast(s, a, arrivedOn, ntohs(from.sin_port))
                                    : sendto(s, a.bytes.data(), a.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from),
                                             sizeof from) >= 0;
      if (!sent) std::fprintf(log, "error %s %s\n", Endpoint(from).c_str(), std::strerror(errno));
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
        const auto d = devsim::Junk(length, 7);
        sent += sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from) >= 0;
      }
      std::fprintf(log, "junk %s %zu\n", Endpoint(from).c_str(), sent);
      std::fflush(log);
    }
  }
  close(s);
  return 0;
}
