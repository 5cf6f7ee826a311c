// Datagrams handled per second by the datagram handler with the reply store behind it.
#include <benchmark/benchmark.h>

#include <vector>

#include "discovery/ReplyStore.h"
#include "tools/devsim/Emulator.h"
#include "tools/devsim/RecordEncoder.h"

namespace {

using namespace dorix;

void Handle(benchmark::State& state, const std::vector<std::uint8_t>& datagram) {
  ReplyStore store;
  std::size_t handled = 0;
  for (auto _ : state) {
    store.IdUDPServerUDPRead(datagram);
    // A search run starts afresh at every 2000 records.
    if (++handled % 1000 == 0) store.ResetReplies();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(datagram.size()));
}

void BM_Handler_Record(benchmark::State& s) {
  const auto r = devsim::EncodeRecord(devsim::GenerateDevices(1, {10, 0, 0, 1})[0].record);
  Handle(s, {r.begin(), r.end()});
}
void BM_Handler_TwoRecords(benchmark::State& s) {
  devsim::Emulator e(devsim::GenerateDevices(2, {10, 0, 0, 1}));
  e.SetPaired(true);
  Handle(s, e.Handle({'T', 'A', 'R', 'V', 'O', ' ', 'T', 'E', 'C', 'H', ' ', 'I', 'N', 'C', '.', 0, 0, 0, 0, 0})[0]);
}
void BM_Handler_Answer(benchmark::State& s) { Handle(s, devsim::Junk(20, 1)); }
void BM_Handler_JunkIgnored(benchmark::State& s) { Handle(s, devsim::Junk(600, 1)); }
void BM_Handler_LargestJunk(benchmark::State& s) { Handle(s, devsim::Junk(65507, 1)); }
BENCHMARK(BM_Handler_Record);
BENCHMARK(BM_Handler_TwoRecords);
BENCHMARK(BM_Handler_Answer);
BENCHMARK(BM_Handler_JunkIgnored);
BENCHMARK(BM_Handler_LargestJunk);

}  // namespace
