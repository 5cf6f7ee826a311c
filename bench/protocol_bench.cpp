// Datagrams classified and records read per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "protocol/Datagram.h"

namespace {

using namespace dorix;

DeviceRecord Sample() {
  DeviceRecord r;
  r.modelName = "DORIX-100";
  r.address = {192, 168, 0, 66};
  r.mac = {0x00, 0x0E, 0x0C, 0x0A, 0xFF, 0x01};
  r.softwareIp = "10.0.0.5";
  return r;
}

void BM_ClassifyAndRead(benchmark::State& state) {
  const auto record = WriteDeviceRecord(Sample());
  const std::vector<std::uint8_t> datagram(record.begin(), record.end());
  for (auto _ : state) {
    const DatagramKind kind = Classify(datagram);
    benchmark::DoNotOptimize(kind);
    // The fixed span below needs at least 512 bytes, and only a datagram classified as one record
    // gets that far. Were Sample's bytes classified otherwise, the loop would time Classify alone.
    if (kind == DatagramKind::OneRecord) {
      benchmark::DoNotOptimize(ReadDeviceRecord(std::span(datagram).first<512>()));
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("datagrams");
}
BENCHMARK(BM_ClassifyAndRead);

void BM_ClassifyOnly(benchmark::State& state) {
  // Filled with 0x01 to the length given as the argument, up to 65507 bytes, the largest UDP
  // payload over IPv4 (65535 less 20 and 8 bytes of headers).
  const std::vector<std::uint8_t> datagram(static_cast<std::size_t>(state.range(0)), 0x01);
  for (auto _ : state) benchmark::DoNotOptimize(Classify(datagram));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassifyOnly)->Arg(20)->Arg(512)->Arg(1024)->Arg(65507);

}  // namespace
