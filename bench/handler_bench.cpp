// Datagrams handled per second by the datagram handler with the reply store behind it.
#include <benchmark/benchmark.h>

#include <vector>

#include "protocol/Datagram.h"
#include "search/ReplyStore.h"
#include "tools/devsim/Emulator.h"

namespace {

using namespace dorix;

void Handle(benchmark::State& state, const std::vector<std::uint8_t>& datagram) {
  ReplyStore store;
  std::size_t handled = 0;
  for (auto _ : state) {
    store.HandleDatagram(datagram);
    // A search run starts afresh at every 2000 records.
    if (++handled % 1000 == 0) store.ResetReplies();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(datagram.size()));
}

void BM_Handler_Record(benchmark::State& s) {
  const auto r = WriteDeviceRecord(devsim::GenerateDevices(1, {10, 0, 0, 1})[0].record);
  Handle(s, {r.begin(), r.end()});
}
void BM_Handler_TwoRecords(benchmark::State& s) {
  devsim::Emulator e(devsim::GenerateDevices(2, {10, 0, 0, 1}));
  e.SetPaired(true);
  Handle(s,
         e.Handle({'T', 'A', 'R', 'V', 'O', ' ', 'T', 'E', 'C', 'H', ' ', 'I', 'N', 'C', '.', 0, 0, 0, 0, 0})[0].bytes);
}
void BM_Handler_Answer(benchmark::State& s) { Handle(s, devsim::Junk(20, 1)); }
void BM_Handler_JunkIgnored(benchmark::State& s) { Handle(s, devsim::Junk(600, 1)); }
void BM_Handler_LargestJunk(benchmark::State& s) { Handle(s, devsim::Junk(65507, 1)); }
// A whole search's worth of records: 2000 devices each answering once, or one device answering
// 2000 times. Each iteration is one run (reset, then 2000 appends); items are records.
void Run2000(benchmark::State& state, const std::vector<std::vector<std::uint8_t>>& datagrams) {
  ReplyStore store;
  for (auto _ : state) {
    store.ResetReplies();
    for (const auto& d : datagrams) store.HandleDatagram(d);
    benchmark::DoNotOptimize(store.ReplyBytes());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(datagrams.size()));
}
void BM_Store_2000Distinct(benchmark::State& s) {
  std::vector<std::vector<std::uint8_t>> d;
  for (const auto& device : devsim::GenerateDevices(2000, {10, 0, 0, 1})) {
    const auto r = WriteDeviceRecord(device.record);
    d.emplace_back(r.begin(), r.end());
  }
  Run2000(s, d);
}
void BM_Store_2000Repeated(benchmark::State& s) {
  const auto r = WriteDeviceRecord(devsim::GenerateDevices(1, {10, 0, 0, 1})[0].record);
  Run2000(s, std::vector<std::vector<std::uint8_t>>(2000, std::vector<std::uint8_t>(r.begin(), r.end())));
}

BENCHMARK(BM_Store_2000Distinct);
BENCHMARK(BM_Store_2000Repeated);
BENCHMARK(BM_Handler_Record);
BENCHMARK(BM_Handler_TwoRecords);
BENCHMARK(BM_Handler_Answer);
BENCHMARK(BM_Handler_JunkIgnored);
BENCHMARK(BM_Handler_LargestJunk);

}  // namespace
