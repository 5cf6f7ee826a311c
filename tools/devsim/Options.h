// dorix-devsim's command line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Ipv4.h"
#include "tools/devsim/Emulator.h"

namespace dorix::devsim {

extern const char kUsage[];

struct Options {
  std::vector<EmulatedDevice> devices;  // --device and --devices, then the generated ones
  int count = 0;
  Ipv4Address first{192, 168, 1, 10};
  std::array<std::uint8_t, 3> macPrefix = {0x02, 0x00, 0x00};
  bool paired = false;
  int delayMs = 0;
  bool junk = false;
  Ipv4Address bind;
  std::uint16_t port = wire::kDiscoveryPort;
  std::string logPath;
  std::string readyPath;
  int maxSeconds = 0;   // 0: until SIGINT or SIGTERM
  int lossPercent = 0;  // each request missed and each answer lost with this probability
  int seed = 1;
  bool help = false;
};

// The options as given, with the generated devices added; or, in error, one line that says
// which option is wrong and why.
struct ParsedOptions {
  std::optional<Options> options;
  std::string error;
};
ParsedOptions ParseOptions(const std::vector<std::string>& args);

}  // namespace dorix::devsim
