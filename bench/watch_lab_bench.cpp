// The real program watching real emulated devices through the real endpoint, in the private
// network lab: `dorix watch --json` started as the service starts it, its lines read as they
// come, its metrics file read after each search, and /proc read for its memory, descriptors and
// CPU time.
//   PluggedAndUnplugged   a device plugged in (an emulator started behind the second subnet) is
//                         listed within one interval plus the search's wait; unplugged (the
//                         emulator stopped) it is gone after K searches missed it
//   LossyFalseGone/N      200 devices at 10 % loss each way (each request missed and each answer
//                         lost), N searches at the shortest interval (1 s): the "gone" that are
//                         false, beside what the theory expects from the misses measured
//   TwoThousandForAnHour  2000 devices every 2 s for an hour (DORIX_WATCH_SECONDS shortens it):
//                         resident memory, file descriptors and CPU time per search
// Needs root or unprivileged user namespaces.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/lab/NetLab.h"

namespace {

using namespace dorix;
using Clock = std::chrono::steady_clock;

std::unique_ptr<lab::NetLab> gLab;
int gRuns = 0;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A sample's value in the metrics file: "dorix_searches_total 42".
std::optional<double> Metric(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + " ", 0) == 0) return std::stod(line.substr(name.size() + 1));
  }
  return std::nullopt;
}

// `dorix watch` in the computer's namespace, its standard output in a file read as it grows.
struct Watcher {
  Watcher(const std::vector<std::string>& options) {
    const std::string base = gLab->Dir() + "/watch" + std::to_string(++gRuns);
    out = base + ".out";
    metrics = base + ".prom";
    std::vector<std::string> argv{lab::NetLab::ConsolePath(), "watch", "--json", "--metrics", metrics};
    argv.insert(argv.end(), options.begin(), options.end());
    pid = gLab->Spawn(-1, argv, out, base + ".err");
  }
  ~Watcher() {
    if (pid > 0) gLab->Stop(pid);
  }
  // The lines written so far.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(out));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Waits until a line holds every one of `words`, polling every 5 ms; when it came, or nothing.
  std::optional<Clock::time_point> WaitFor(const std::vector<std::string>& words, std::chrono::seconds limit) const {
    const auto end = Clock::now() + limit;
    do {
      for (const std::string& line : Lines()) {
        bool all = true;
        for (const std::string& w : words) all = all && line.find(w) != std::string::npos;
        if (all) return Clock::now();
      }
      if (limit.count() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (Clock::now() < end);
    return std::nullopt;
  }
  double Searches() const { return Metric(ReadAll(metrics), "dorix_searches_total").value_or(0); }
  int Count(const std::string& event) const {
    int n = 0;
    for (const std::string& line : Lines()) n += line.find("\"event\":\"" + event + "\"") != std::string::npos;
    return n;
  }

  std::string out, metrics;
  pid_t pid = -1;
};

void BM_PluggedAndUnplugged(benchmark::State& state) {
  constexpr int kIntervalS = 2;
  constexpr int kWaitMs = 500;  // a search's own wait
  const auto site = gLab->StartEmulator(0, {"--count", "5", "--first", "10.77.1.10", "--max-seconds", "0"});
  Watcher watch({"--interval", std::to_string(kIntervalS)});
  const auto firstEnd = Clock::now() + std::chrono::seconds(20);
  while (watch.Count("appeared") < 5 && Clock::now() < firstEnd)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (watch.Count("appeared") < 5) {
    state.SkipWithError("the first search did not list the five devices");
    return;
  }
  std::vector<double> listed, gone, searchesToGone;
  int n = 0;
  for (auto _ : state) {
    // Plugged at some moment of the watch's cycle.
    std::this_thread::sleep_for(std::chrono::milliseconds(373 * n % (kIntervalS * 1000 + kWaitMs)));
    char mac[32];
    std::snprintf(mac, sizeof mac, "02:00:09:00:00:%02X", ++n);
    std::string shown = mac;
    for (char& c : shown) c = c == ':' ? ' ' : c;
    const auto device = gLab->StartEmulator(1, {"--device", std::string("mac=") + mac + ",ip=10.77.2.30"});
    const auto plugged = Clock::now();
    const auto appeared = watch.WaitFor({shown, "\"appeared\""}, std::chrono::seconds(30));
    if (!appeared) {
      state.SkipWithError("a plugged device was not listed");
      break;
    }
    listed.push_back(Ms(*appeared - plugged));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the metrics follow the events
    const int listedBy = static_cast<int>(watch.Searches());
    gLab->Stop(device.pid);
    const auto unplugged = Clock::now();
    // Each search's devices, as its metrics say them, until the device is gone: the searches
    // that heard only the five missed it.
    std::map<int, int> seen;
    std::optional<Clock::time_point> went;
    while (!went && Clock::now() - unplugged < std::chrono::seconds(60)) {
      const std::string text = ReadAll(watch.metrics);
      if (const auto s = Metric(text, "dorix_searches_total"), d = Metric(text, "dorix_devices_seen"); s && d) {
        seen[static_cast<int>(*s)] = static_cast<int>(*d);
      }
      went = watch.WaitFor({shown, "\"gone\""}, std::chrono::seconds(0));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!went) {
      state.SkipWithError("an unplugged device was not gone");
      break;
    }
    gone.push_back(Ms(*went - unplugged));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the metrics follow the events
    const std::string text = ReadAll(watch.metrics);
    if (const auto s = Metric(text, "dorix_searches_total"), d = Metric(text, "dorix_devices_seen"); s && d) {
      seen[static_cast<int>(*s)] = static_cast<int>(*d);
    }
    double missed = 0;
    for (const auto& [search, heard] : seen) missed += search > listedBy && heard == 5;
    searchesToGone.push_back(missed);
  }
  const auto mean = [](const std::vector<double>& v) {
    double s = 0;
    for (const double x : v) s += x;
    return v.empty() ? 0 : s / static_cast<double>(v.size());
  };
  const auto most = [](const std::vector<double>& v) {
    double m = 0;
    for (const double x : v) m = std::max(m, x);
    return m;
  };
  state.counters["listed_ms_mean"] = mean(listed);
  state.counters["listed_ms_max"] = most(listed);
  state.counters["bound_ms"] = kIntervalS * 1000 + kWaitMs;
  state.counters["gone_ms_mean"] = mean(gone);
  state.counters["gone_ms_max"] = most(gone);
  state.counters["missed_to_gone_mean"] = mean(searchesToGone);
  state.counters["missed_to_gone_max"] = most(searchesToGone);
  gLab->Stop(site.pid);
}
BENCHMARK(BM_PluggedAndUnplugged)->Unit(benchmark::kSecond)->Iterations(10);

// K misses in a row at loss p each way with three sends a search (docs/watch.md).
double ExpectedFalseGone(int devices, int searches, int k, double m) {
  return devices * ((searches - 1 - k) * (1 - m) + 1) * std::pow(m, k);
}

void BM_LossyFalseGone(benchmark::State& state) {
  constexpr int kDevices = 200;
  constexpr int kMisses = 3;
  const int searches = static_cast<int>(state.range(0));
  const int seed = static_cast<int>(state.range(1));
  const auto site =
      gLab->StartEmulator(0, {"--count", std::to_string(kDevices), "--first", "10.77.1.10", "--mac-prefix", "02:00:01",
                              "--loss", "10", "--seed", std::to_string(seed), "--max-seconds", "0"});
  for (auto _ : state) {
    Watcher watch({"--interval", "1", "--count", std::to_string(searches)});
    // Every search's count of the devices that answered it, as its metrics file says it.
    std::map<int, int> seen;
    int status = -1;
    const auto end = Clock::now() + std::chrono::seconds(searches * 4 + 60);
    while (Clock::now() < end) {
      const std::string text = ReadAll(watch.metrics);
      const auto n = Metric(text, "dorix_searches_total");
      const auto s = Metric(text, "dorix_devices_seen");
      if (n && s) seen[static_cast<int>(*n)] = static_cast<int>(*s);
      int st = 0;
      if (::waitpid(watch.pid, &st, WNOHANG) == watch.pid) {
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        watch.pid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (status != 0) {
      state.SkipWithError("dorix watch did not end with status 0");
      break;
    }
    // The misses of the searches after the first (the first lists what it hears).
    double missed = 0;
    int counted = 0;
    for (const auto& [search, heard] : seen) {
      if (search < 2) continue;
      missed += kDevices - heard;
      ++counted;
    }
    const double m = counted ? missed / (static_cast<double>(counted) * kDevices) : 0;
    const double p = 0.10;
    const double theory = std::pow(1 - (1 - p) * (1 - p), 3);
    state.counters["searches"] = watch.Searches();
    state.counters["searches_sampled"] = counted;
    state.counters["appeared"] = watch.Count("appeared");
    state.counters["false_gone"] = watch.Count("gone");
    state.counters["back"] = watch.Count("back");
    state.counters["missed_per_search_m"] = m;
    state.counters["m_theory"] = theory;
    state.counters["expected_false_gone_m_measured"] = ExpectedFalseGone(kDevices, searches, kMisses, m);
    state.counters["expected_false_gone_theory"] = ExpectedFalseGone(kDevices, searches, kMisses, theory);
  }
  gLab->Stop(site.pid);
}
BENCHMARK(BM_LossyFalseGone)->ArgNames({"searches", "seed"})->Args({1000, 7})->Unit(benchmark::kSecond)->Iterations(1);

struct ProcSample {
  double seconds = 0;
  long rssKb = 0;
  int fds = 0;
  double cpuMs = 0;     // user and system
  double systemMs = 0;  // of which in the kernel (the sockets' datagrams)
  double searches = 0;
};

std::optional<ProcSample> Sample(pid_t pid, double seconds, const Watcher& watch) {
  ProcSample s;
  s.seconds = seconds;
  const std::string status = ReadAll("/proc/" + std::to_string(pid) + "/status");
  const auto at = status.find("VmRSS:");
  if (at == std::string::npos) return std::nullopt;
  s.rssKb = std::stol(status.substr(at + 6));
  if (DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
    while (const dirent* e = ::readdir(d)) s.fds += e->d_name[0] != '.';
    ::closedir(d);
  }
  // utime and stime, fields 14 and 15, after the command's name in parentheses.
  const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0, systemTicks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stod(field);
    if (i == 15) systemTicks = std::stod(field);
  }
  const double tickMs = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  s.cpuMs = ticks * tickMs;
  s.systemMs = systemTicks * tickMs;
  s.searches = watch.Searches();
  return s;
}

void BM_TwoThousandForAnHour(benchmark::State& state) {
  int seconds = static_cast<int>(state.range(0));
  if (const char* given = std::getenv("DORIX_WATCH_SECONDS")) seconds = std::atoi(given);
  const int settled = std::min(300, seconds / 4);  // "after the first minutes"
  const auto site = gLab->StartEmulator(
      0, {"--count", "2000", "--first", "10.77.1.10", "--mac-prefix", "02:00:01", "--max-seconds", "0"});
  for (auto _ : state) {
    Watcher watch({"--interval", "2"});
    const auto start = Clock::now();
    std::vector<ProcSample> samples;
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
      std::this_thread::sleep_for(std::chrono::seconds(10));
      const auto s = Sample(watch.pid, std::chrono::duration<double>(Clock::now() - start).count(), watch);
      if (!s) break;
      samples.push_back(*s);
      std::cerr << "sample s=" << s->seconds << " rss_kb=" << s->rssKb << " fds=" << s->fds << " cpu_ms=" << s->cpuMs
                << " system_ms=" << s->systemMs << " searches=" << s->searches << "\n";
    }
    if (samples.empty()) {
      state.SkipWithError("dorix watch ended");
      break;
    }
    const ProcSample* from = &samples.front();
    for (const ProcSample& s : samples) {
      if (s.seconds <= settled) from = &s;
    }
    long lowest = from->rssKb, highest = from->rssKb;
    int fdsLow = samples.front().fds, fdsHigh = samples.front().fds;
    for (const ProcSample& s : samples) {
      if (s.seconds > from->seconds) {
        lowest = std::min(lowest, s.rssKb);
        highest = std::max(highest, s.rssKb);
      }
      fdsLow = std::min(fdsLow, s.fds);
      fdsHigh = std::max(fdsHigh, s.fds);
    }
    const ProcSample& last = samples.back();
    state.counters["seconds"] = last.seconds;
    state.counters["searches"] = last.searches;
    state.counters["rss_kb_settled"] = static_cast<double>(from->rssKb);
    state.counters["rss_kb_low_after"] = static_cast<double>(lowest);
    state.counters["rss_kb_high_after"] = static_cast<double>(highest);
    state.counters["rss_kb_end"] = static_cast<double>(last.rssKb);
    state.counters["rss_kb_growth"] = static_cast<double>(highest - from->rssKb);
    state.counters["fds_low"] = fdsLow;
    state.counters["fds_high"] = fdsHigh;
    state.counters["cpu_ms_per_search"] =
        last.searches > from->searches ? (last.cpuMs - from->cpuMs) / (last.searches - from->searches) : 0;
    state.counters["cpu_ms_per_search_all"] = last.searches > 0 ? last.cpuMs / last.searches : 0;
    state.counters["system_ms_per_search"] =
        last.searches > from->searches ? (last.systemMs - from->systemMs) / (last.searches - from->searches) : 0;
    state.counters["devices_listed"] = watch.Count("appeared") - watch.Count("gone");
    state.counters["gone"] = watch.Count("gone");
  }
  gLab->Stop(site.pid);
}
BENCHMARK(BM_TwoThousandForAnHour)->Arg(3600)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  std::string why;
  if (!lab::Isolate(why)) {
    std::cerr << "watch_lab_bench: " << why << "\n";
    return 1;
  }
  gLab = lab::NetLab::Create(2, why);
  if (!gLab) {
    std::cerr << "watch_lab_bench: " << why << "\n";
    return 1;
  }
  gLab->EnterComputer();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gLab.reset();
  return 0;
}
