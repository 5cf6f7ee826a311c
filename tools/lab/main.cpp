// dorix-lab: runs a command inside a private network lab with emulated DORIX devices, and
// removes the lab when the command ends. For the demo and for looking at the window.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tools/lab/NetLab.h"

namespace {

const char kUsage[] =
    "usage: dorix-lab [--subnets N] [--count N] [--devsim PATH] -- COMMAND [ARGS...]\n"
    "  Makes a \"computer\" network namespace with one interface per subnet (10.77.<n>.1/24)\n"
    "  and a device namespace behind each, starts dorix-devsim there, then runs COMMAND\n"
    "  in the computer namespace. Everything is removed when COMMAND ends.\n"
    "  --subnets N   subnets (default 2)\n"
    "  --count N     generated devices per subnet instead of the demo set\n"
    "  --devsim PATH the emulator (default: the build's, else on PATH)\n";

// A handful of devices per subnet; the third of the first subnet refuses changes, and a
// factory-fresh one at 192.168.0.66 answers from outside the first subnet, by broadcast.
std::vector<std::string> DemoDevices(int subnet) {
  const std::string n = std::to_string(subnet + 1);
  const std::string net = "10.77." + n + ".";
  const std::string common = ",mask=255.255.255.0,gw=" + net + "1,web=80,sport=5051,sip=" + net + "1";
  std::vector<std::string> devices = {
      "mac=00:0E:0C:0" + n + ":00:01,model=DORIX-100,ip=" + net + "21" + common + ",tid=" + n + "01",
      "mac=00:0E:0C:0" + n + ":00:02,model=DORIX-200,ip=" + net + "22" + common + ",tid=" + n + "02",
  };
  if (subnet == 0) {
    devices.push_back("mac=00:0E:0C:01:00:03,model=DORIX-100,ip=10.77.1.23" + common + ",tid=103,refuse");
    devices.push_back(
        "mac=00:0E:0C:01:00:66,model=DORIX-100,ip=192.168.0.66,mask=255.255.255.0,gw=192.168.0.1,"
        "web=80,sport=5051,sip=0.0.0.0,tid=1,broadcast");
  }
  return devices;
}

// The handler only stores the number, which a signal handler may do at any moment; the kill
// happens in main's wait loop. Zero means nothing is pending, as signal numbers start at 1.
volatile sig_atomic_t gSignal = 0;
void OnSignal(int s) { gSignal = s; }

}  // namespace

int main(int argc, char** argv) {
  int subnets = 2;
  int count = 0;
  std::vector<std::string> command;
  std::string devsim;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // What follows "--" is taken unread, so the command's own options are not mistaken for the
    // lab's. With no "--", or nothing after it, command stays empty and the usage is shown.
    if (a == "--") {
      command.assign(argv + i + 1, argv + argc);
      break;
    }
    if (a == "--subnets" && i + 1 < argc) {
      // atoi gives 0 for text that is no number: here the range check below then refuses it, while
      // for --count it selects the demo set.
      subnets = std::atoi(argv[++i]);
    } else if (a == "--count" && i + 1 < argc) {
      count = std::atoi(argv[++i]);
    } else if (a == "--devsim" && i + 1 < argc) {
      devsim = argv[++i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (command.empty() || subnets < 1 || subnets > 9) {
    std::cerr << kUsage;
    return 2;
  }
  // Must come before the first StartEmulator, because the emulator's path is looked up in this
  // variable.
  if (!devsim.empty()) setenv("DORIX_DEVSIM", devsim.c_str(), 1);

  std::string why;
  if (!dorix::lab::Isolate(why)) {
    std::cerr << "dorix-lab: " << why << "\n";
    return 1;
  }
  auto lab = dorix::lab::NetLab::Create(subnets, why);
  if (!lab) {
    std::cerr << "dorix-lab: " << why << "\n";
    return 1;
  }
  try {
    for (int s = 0; s < subnets; ++s) {
      std::vector<std::string> options;
      if (count > 0) {
        options = {"--count",      std::to_string(count),
                   "--first",      "10.77." + std::to_string(s + 1) + ".100",
                   "--mac-prefix", "02:00:0" + std::to_string(s + 1)};
      } else {
        // Added before the emulator starts, so that the address of the last demo device already
        // exists in its namespace.
        if (s == 0) lab->AddDeviceAddress(0, "192.168.0.66/24");
        for (const auto& description : DemoDevices(s)) {
          options.push_back("--device");
          options.push_back(description);
        }
      }
      const auto e = lab->StartEmulator(s, options);
      std::cerr << "dorix-lab: subnet 10.77." << s + 1 << ".0/24, emulator log " << e.log << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "dorix-lab: " << e.what() << "\n";
    return 1;
  }

  struct sigaction sa {};
  sa.sa_handler = OnSignal;  // no SA_RESTART: the wait below must see the signal
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Spawned after the loop above, whose StartEmulator calls wait until each emulator listens, so
  // the command's first search can find them.
  const pid_t child = lab->Spawn(-1, command);
  int status = 0;
  // A caught signal makes waitpid return -1. The loop passes it on and waits again, so the lab
  // stays up while the command shuts down.
  while (waitpid(child, &status, 0) < 0) {
    if (gSignal) kill(-child, gSignal);  // the command's whole process group
    gSignal = 0;
  }
  lab.reset();
  // As a shell reports it: exit code 3 stays 3, and a command ended by SIGTERM (15) gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
