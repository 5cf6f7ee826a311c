// endpoint_probe: the Windows endpoint and adapter query, driven by the lab tests that run it
// under Wine inside a private network lab (tests/windows_lab_test.cpp). It does what it is
// told and prints what happened, one fact per line; the lab test judges.
//   endpoint_probe passes <ip> [<ip>...]   a search from every address at once, one wait
//   endpoint_probe adapters                the adapter inventory
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/AdapterQuery.h"
#include "platform/ThreadedUdpEndpoint.h"
#include "protocol/Datagram.h"
#include "protocol/MacAddress.h"
#include "protocol/Messages.h"
#include "search/ReplyStore.h"

namespace {

using namespace dorix;

// Waits until no record has come for a while, at most a few seconds.
void WaitForQuiet(const ReplyStore& store) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  std::uint32_t last = store.ReplyBytes();
  auto quietSince = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::uint32_t now = store.ReplyBytes();
    if (now != last) {
      last = now;
      quietSince = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds(700)) {
      return;
    }
  }
}

int Passes(const std::vector<std::string>& ips) {
  ReplyStore store;
  ThreadedUdpEndpoint endpoint;
  endpoint.SetDatagramHandler(
      [&](std::span<const std::uint8_t> d, const Peer& from) { store.HandleDatagram(d, from.local); });
  const auto request = SearchRequest();
  // As a search does: every address open at once on the kept port, a request from each, and one
  // wait for all the answers.
  std::vector<SendPlace> places;
  for (const std::string& ip : ips) places.push_back({Ipv4Address::Read(ip).value_or(Ipv4Address()), 0});
  endpoint.SetPlaces(places);
  try {
    endpoint.Open();
  } catch (const std::exception& e) {
    std::printf("error opening %s\n", e.what());
    return 0;
  }
  for (std::size_t i = 0; i < ips.size(); ++i) {
    const std::string why = endpoint.PlaceError(i);
    if (!why.empty()) {
      std::printf("error %s %s\n", ips[i].c_str(), why.c_str());
      continue;
    }
    try {
      endpoint.BroadcastFrom(i, request, wire::kDiscoveryPort);
      std::printf("sent %s port %u\n", ips[i].c_str(), endpoint.Port());
    } catch (const std::exception& e) {
      std::printf("error %s %s\n", ips[i].c_str(), e.what());
    }
  }
  WaitForQuiet(store);
  endpoint.Close();
  store.ReadRecordsWithOrigins([](std::span<const std::uint8_t> records, std::span<const AnswerOrigin> origins) {
    std::printf("records %zu\n", origins.size());
    for (std::size_t i = 0; i < origins.size(); ++i) {
      const DeviceRecord r = ReadDeviceRecord(records.subspan(i * wire::record::kSize).first<wire::record::kSize>());
      std::printf("record %s %s heard %s\n", r.mac.Text().c_str(), r.address.Text().c_str(),
                  origins[i].heardOn.ip.Text().c_str());
    }
  });
  return 0;
}

int Adapters() {
  for (const NetworkAdapter& a : SystemAdapterQuery()->Adapters()) {
    for (const AdapterAddress& ip : a.addresses) {
      std::printf("adapter %s|%s|%s|%s\n", a.description.c_str(), ip.ip.Text().c_str(), ip.mask.Text().c_str(),
                  a.gateways.empty() ? "" : a.gateways.front().Text().c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "passes") return Passes({args.begin() + 1, args.end()});
  if (args.size() == 1 && args[0] == "adapters") return Adapters();
  std::fprintf(stderr, "usage: endpoint_probe passes <ip>... | adapters\n");
  return 2;
}
