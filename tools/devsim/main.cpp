// dorix-devsim: emulates DORIX devices on UDP port 5051 for tests and integrators.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/devsim/Emulator.h"
#include "tools/devsim/Options.h"
#include "tools/devsim/Server.h"

namespace {

// Polled by Serve between waits; volatile sig_atomic_t is a type that a signal handler may write.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

int Fail(const std::string& message) {
  std::cerr << "dorix-devsim: " << message << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dorix;
  const devsim::ParsedOptions parsed = devsim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) return Fail(parsed.error + "\n(dorix-devsim --help lists the options)");
  const devsim::Options& options = *parsed.options;
  if (options.help) {
    std::cout << devsim::kUsage;
    return 0;
  }

  std::FILE* log = stderr;
  // Append mode keeps what an earlier run logged.
  if (!options.logPath.empty() && !(log = std::fopen(options.logPath.c_str(), "a"))) {
    return Fail("cannot write " + options.logPath);
  }
  const std::string where = options.bind.Text() + ":" + std::to_string(options.port);
  net::Handle s = net::kNoSocket;
  try {
    s = devsim::BindServer(options);
  } catch (const std::exception& e) {
    return Fail("cannot bind " + where + ": " + e.what());
  }

  // From here on a signal ends Serve's loop instead of the process, so the socket is closed and
  // the exit status is 0.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::fprintf(log, "ready %s devices=%zu\n", where.c_str(), options.devices.size());
  std::fflush(log);
  // Must come after the bind: whoever waits for this file may send at once, and requests that
  // arrive before Serve runs wait in the socket's buffer.
  if (!options.readyPath.empty()) std::ofstream(options.readyPath) << "ready\n";

  devsim::Emulator emulator(options.devices);
  emulator.SetPaired(options.paired);
  // Percent to fraction: 25 becomes 0.25. The divisor is 100.0 because integer division would turn
  // 25 into 0.
  emulator.SetLoss(options.lossPercent / 100.0, static_cast<std::uint32_t>(options.seed));
  devsim::Serve(s, emulator, options, log, gStop);
  net::Close(s);
  return 0;
}
