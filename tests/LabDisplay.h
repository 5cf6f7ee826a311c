// An X display inside the lab, for programs started as a user starts them.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/LabFixture.h"

namespace dorix::test {

inline bool OnPath(const std::string& program) { return lab::Run({"sh", "-c", "command -v " + program}); }

// Sets an environment variable for the programs started while it lives.
class EnvFor {
 public:
  EnvFor(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvFor() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvFor(const EnvFor&) = delete;
  EnvFor& operator=(const EnvFor&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Xvfb in the lab's computer namespace; gone with the lab. Xvfb takes the first display it can
// listen on (-displayfd) and writes its number to its standard output. In a network namespace
// of its own that is display 0, whatever other servers run, and a server taking a display
// replaces the socket file /tmp/.X11-unix/X<n>: so each lab's X server gets a socket folder of
// its own, a private /tmp/.X11-unix in the test's own mount namespace, where only its clients
// look, and servers side by side (other tests, another run of the suite) never meet.
class LabDisplay {
 public:
  // Empty when it started; else why not.
  std::string Start(lab::NetLab& lab) {
    for (const char* tool : {"Xvfb", "xwininfo", "xdotool", "import"}) {
      if (!OnPath(tool)) return std::string(tool) + " is not installed";
    }
    ::mkdir("/tmp/.X11-unix", 01777);  // there already on most machines
    if (::mount("dorix-lab-x11", "/tmp/.X11-unix", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
      return std::string("cannot mount a private /tmp/.X11-unix: ") + std::strerror(errno);
    const std::string numberFile = lab.Dir() + "/xvfb.display";
    const std::string log = lab.Dir() + "/xvfb.out";
    const pid_t xvfb =
        lab.Spawn(-1, {"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, numberFile, log);
    std::string number;
    bool ended = false;
    WaitFor(
        [&] {
          number = ReadText(numberFile);
          ended = ::waitpid(xvfb, nullptr, WNOHANG) == xvfb;
          return ended || number.find('\n') != std::string::npos;
        },
        std::chrono::seconds(20));
    if (number.empty() || number.find('\n') == std::string::npos ||
        number.find_first_not_of("0123456789\n") != std::string::npos)
      return std::string(ended ? "Xvfb ended" : "Xvfb named no display") + ": " + ReadText(log);
    name = ":" + number.substr(0, number.find('\n'));
    if (!WaitFor([&] { return X({"xwininfo", "-root"}); }))
      return "Xvfb did not answer on " + name + ": " + ReadText(log);
    return {};
  }

  // Runs an X client on this display.
  bool X(std::vector<std::string> argv, std::string* out = nullptr) const {
    argv.insert(argv.begin(), {"env", "DISPLAY=" + name});
    return lab::Run(argv, out);
  }

  std::string name;
};

inline std::optional<int> WaitExit(pid_t pid, std::chrono::seconds limit) {
  int status = 0;
  if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit)) return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A path beside the running test program, in the build folder.
inline std::string BesideThisProgram(const std::string& name) {
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
  return path.substr(0, path.rfind('/') + 1) + name;
}

}  // namespace dorix::test
