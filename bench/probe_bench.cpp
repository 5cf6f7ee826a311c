// The address probe of a plan of 250 addresses, in the private network lab against the real
// kernel: every address answered (the host behind subnet 1 takes its whole subnet), none
// answered (subnet 2 has nobody beyond .2), and half of each. The neighbour table is emptied
// before each run, so that every address is asked on the link as it is the first time.
// Needs root or unprivileged user namespaces.
#include <benchmark/benchmark.h>

#include <iostream>

#include "platform/AddressProbe.h"
#include "tools/lab/NetLab.h"

namespace {

using namespace dorix;

std::unique_ptr<lab::NetLab> gLab;

// 250 addresses: `answered` of them on the subnet where every address is answered, the rest
// on the one where none is.
std::vector<Ipv4Address> Plan(int answered) {
  std::vector<Ipv4Address> plan;
  for (int i = 0; i < 250; ++i) {
    const bool taken = i < answered;
    plan.push_back(Ipv4Address(10, 77, taken ? 1 : 2, static_cast<std::uint8_t>(3 + i)));
  }
  return plan;
}

void BM_Probe250(benchmark::State& state) {
  const auto plan = Plan(static_cast<int>(state.range(0)));
  const int wait = static_cast<int>(state.range(1));
  int answered = 0, free = 0;
  for (auto _ : state) {
    state.PauseTiming();
    gLab->ComputerIpCommand({"neigh", "flush", "all"});
    state.ResumeTiming();
    const auto verdicts = SystemAddressProbe()->Probe(plan, wait);
    state.PauseTiming();
    answered = free = 0;
    for (const ProbeVerdict& v : verdicts) {
      answered += v.kind == ProbeVerdict::Kind::Answered;
      free += v.kind == ProbeVerdict::Kind::NoAnswer;
    }
    state.ResumeTiming();
  }
  state.counters["answered"] = answered;
  state.counters["no_answer"] = free;
}
// Arguments: how many of the 250 are answered, and the wait (ms). The kernel's own end, with
// a wait longer than its three requests a second apart, is the last row.
BENCHMARK(BM_Probe250)
    ->ArgNames({"answered", "wait"})
    ->Args({250, kProbeWaitMs})
    ->Args({125, kProbeWaitMs})
    ->Args({0, kProbeWaitMs})
    ->Args({0, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  std::string why;
  if (!lab::Isolate(why)) {
    std::cerr << "probe_bench: " << why << "\n";
    return 1;
  }
  gLab = lab::NetLab::Create(2, why);
  if (!gLab) {
    std::cerr << "probe_bench: " << why << "\n";
    return 1;
  }
  gLab->AcceptWholeSubnet(0);
  gLab->EnterComputer();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gLab.reset();
  return 0;
}
