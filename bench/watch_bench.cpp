// The watch fed simulated lossy searches: each device that is there is missed by a search with
// the probability three sends give at a loss of p each way (docs/watch.md), without any socket.
//   WatchSearch/N          the cost of one search of N devices (Update, its events as JSON
//                          Lines, the metrics text)
//   LossyFalseGone/P       200 devices at P % loss each way over 1000 searches, K = 3: the
//                          false "gone" per run, measured and as the theory expects
//   WatchMemoryHour        2000 devices every 2 s for an hour (1800 searches): resident memory
//                          after the first minute, the lowest and highest after each later
//                          search, and at the end
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <fstream>
#include <random>
#include <vector>

#include "watch/EventLines.h"
#include "watch/Metrics.h"
#include "watch/Watch.h"

namespace dorix {
namespace {

// The chance that a device that is there is missed by one search: each of three sends fails
// when the request or its answer is lost.
double MissChance(double p) { return std::pow(1 - (1 - p) * (1 - p), 3); }

std::vector<Device> Site(int n) {
  std::vector<Device> devices;
  for (int i = 0; i < n; ++i) {
    Device d;
    d.record.modelName = "DORIX-100";
    d.record.mac = MacAddress::FromNumber(0x000E0C000000ull + static_cast<std::uint64_t>(i));
    d.record.address = Ipv4Address(10, 77, static_cast<std::uint8_t>(i / 250), static_cast<std::uint8_t>(i % 250 + 1));
    d.record.mask = Ipv4Address(255, 255, 0, 0);
    d.record.gateway = Ipv4Address(10, 77, 0, 254);
    d.record.softwareIp = "10.77.0.200";
    d.record.softwarePort = 5051;
    d.record.terminalId = static_cast<std::uint16_t>(i);
    d.notes.answered = QStringLiteral("Answered on eth0 (10.77.0.1/16)");
    devices.push_back(d);
  }
  return devices;
}

// One search's answers: each device missed with probability m, in an order of arrival of its own.
DeviceList Found(const std::vector<Device>& site, std::bernoulli_distribution& missed, std::mt19937_64& random) {
  DeviceList found;
  found.reserve(site.size());
  for (const Device& d : site) {
    if (!missed(random)) found.push_back(d);
  }
  std::shuffle(found.begin(), found.end(), random);
  return found;
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * ::sysconf(_SC_PAGESIZE) / 1024;
}

const QDateTime kStart(QDate(2026, 12, 1), QTime(14, 0), QTimeZone(3600));

void WatchSearch(benchmark::State& state) {
  const std::vector<Device> site = Site(static_cast<int>(state.range(0)));
  std::mt19937_64 random(1);
  std::bernoulli_distribution missed(MissChance(0.1));
  Watch watch;
  qint64 s = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const DeviceList found = Found(site, missed, random);
    state.ResumeTiming();
    for (const WatchEvent& e : watch.Update(found, kStart.addSecs(2 * s++))) bytes += EventJsonLine(e).size();
    bytes += MetricsText(watch).size();
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WatchSearch)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The parts of a search's cost: the update alone, and the metrics text alone.
void WatchUpdate(benchmark::State& state) {
  const std::vector<Device> site = Site(static_cast<int>(state.range(0)));
  std::mt19937_64 random(1);
  std::bernoulli_distribution missed(MissChance(0.1));
  Watch watch;
  qint64 s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const DeviceList found = Found(site, missed, random);
    state.ResumeTiming();
    benchmark::DoNotOptimize(watch.Update(found, kStart.addSecs(2 * s++)));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WatchUpdate)->Arg(2000)->Unit(benchmark::kMicrosecond);

void WatchMetricsText(benchmark::State& state) {
  const std::vector<Device> site = Site(static_cast<int>(state.range(0)));
  Watch watch;
  watch.Update(DeviceList(site.begin(), site.end()), kStart);
  for (auto _ : state) benchmark::DoNotOptimize(MetricsText(watch));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WatchMetricsText)->Arg(2000)->Unit(benchmark::kMicrosecond);

void LossyFalseGone(benchmark::State& state) {
  const double p = static_cast<double>(state.range(0)) / 100;
  const double m = MissChance(p);
  constexpr int kDevices = 200, kSearches = 1000, kMisses = 3;
  const std::vector<Device> site = Site(kDevices);
  std::mt19937_64 random(static_cast<std::uint64_t>(state.range(0)));
  std::bernoulli_distribution missed(m);
  double gone = 0, runsWithGone = 0;
  for (auto _ : state) {
    Watch watch(kMisses);
    watch.Update(DeviceList(site.begin(), site.end()), kStart);
    double thisRun = 0;
    for (int s = 1; s < kSearches; ++s) {
      for (const WatchEvent& e : watch.Update(Found(site, missed, random), kStart.addSecs(15 * s)))
        thisRun += e.kind == WatchEvent::Kind::Gone;
    }
    gone += thisRun;
    runsWithGone += thisRun > 0;
  }
  const double runs = static_cast<double>(state.iterations());
  // A gone is a search that heard the device followed by K that missed it (or the first K
  // searches after the first one missing it).
  const double expected = kDevices * ((kSearches - 1 - kMisses) * (1 - m) + 1) * std::pow(m, kMisses);
  state.counters["miss_chance"] = m;
  state.counters["false_gone_per_run"] = gone / runs;
  state.counters["expected_per_run"] = expected;
  state.counters["runs_with_a_false_gone"] = runsWithGone / runs;
  state.counters["expected_runs_with_one"] = 1 - std::exp(-expected);
}
BENCHMARK(LossyFalseGone)->Arg(10)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(LossyFalseGone)->Arg(20)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(LossyFalseGone)->Arg(30)->Iterations(20)->Unit(benchmark::kMillisecond);

void WatchMemoryHour(benchmark::State& state) {
  const std::vector<Device> site = Site(2000);
  std::mt19937_64 random(2);
  std::bernoulli_distribution missed(MissChance(0.1));
  constexpr int kSearches = 1800, kFirstMinute = 30;
  long afterFirstMinute = 0, atEnd = 0, highest = 0, lowest = 0;
  for (auto _ : state) {
    Watch watch;
    std::size_t bytes = 0;
    for (int s = 0; s < kSearches; ++s) {
      for (const WatchEvent& e : watch.Update(Found(site, missed, random), kStart.addSecs(2 * s)))
        bytes += EventJsonLine(e).size();
      bytes += MetricsText(watch).size();
      const long now = ResidentKiB();
      if (s + 1 == kFirstMinute) afterFirstMinute = now;
      if (s + 1 > kFirstMinute) {
        highest = std::max(highest, now);
        lowest = lowest == 0 ? now : std::min(lowest, now);
      }
    }
    atEnd = ResidentKiB();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["rss_after_first_minute_KiB"] = static_cast<double>(afterFirstMinute);
  state.counters["rss_lowest_after_KiB"] = static_cast<double>(lowest);
  state.counters["rss_highest_after_KiB"] = static_cast<double>(highest);
  state.counters["rss_at_end_KiB"] = static_cast<double>(atEnd);
  state.counters["end_minus_first_minute_KiB"] = static_cast<double>(atEnd - afterFirstMinute);
}
BENCHMARK(WatchMemoryHour)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dorix

BENCHMARK_MAIN();
