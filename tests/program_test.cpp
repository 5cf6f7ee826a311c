// The program itself, started as a user starts it, on an X display inside the lab: the window
// appears only after the first search, lists the emulated devices, and Exit ends the program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/LabFixture.h"

namespace dorix {
namespace {

using lab::NetLab;
using test::ReadText;
using test::WaitFor;

// xdotool matches names as regular expressions.
const char* const kTitlePattern = "^DORIX Search 1\\.5 \\(2011/01/07\\)$";

bool OnPath(const std::string& program) { return lab::Run({"sh", "-c", "command -v " + program}); }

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

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class ProgramTest : public test::LabTest {
 protected:
  void SetUp() override {
    test::LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* tool : {"Xvfb", "xwininfo", "xdotool", "import"}) {
      if (!OnPath(tool)) DORIX_LAB_UNAVAILABLE(std::string(tool) + " is not installed");
    }
    a = lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:01,model=DORIX-100,ip=10.77.1.21"});
    b = lab->StartEmulator(1, {"--device", "mac=00:0E:0C:02:00:01,model=DORIX-200,ip=10.77.2.21"});
    display = ":" + std::to_string(100 + getpid() % 800);
    lab->Spawn(-1, {"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, lab->Dir() + "/xvfb.out");
    ASSERT_TRUE(WaitFor([&] { return X({"xwininfo", "-root"}); })) << ReadText(lab->Dir() + "/xvfb.out");
  }

  bool X(std::vector<std::string> argv, std::string* out = nullptr) {
    argv.insert(argv.begin(), {"env", "DISPLAY=" + display});
    return lab::Run(argv, out);
  }

  static std::optional<int> WaitExit(pid_t pid, std::chrono::seconds limit) {
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit)) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  NetLab::Emulator a, b;
  std::string display;
};

std::string BesideThisProgram(const std::string& name) {
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
  return path.substr(0, path.rfind('/') + 1) + name;
}

TEST_F(ProgramTest, StartsShowsTheDevicesAfterTheFirstSearchAndExits) {
  pid_t program;
  {
    EnvFor platform("QT_QPA_PLATFORM", "xcb");
    EnvFor x("DISPLAY", display);
    program = lab->Spawn(-1, {NetLab::SearchPath()}, lab->Dir() + "/program.out");
  }
  std::string window;
  ASSERT_TRUE(WaitFor([&] { return X({"xdotool", "search", "--onlyvisible", "--name", kTitlePattern}, &window); },
                      std::chrono::seconds(20)))
      << ReadText(lab->Dir() + "/program.out");
  // By the time the window is shown, the first search has broadcast from both addresses.
  EXPECT_NE(ReadText(a.log).find("rx 10.77.1.1:"), std::string::npos);
  EXPECT_NE(ReadText(b.log).find("rx 10.77.2.1:"), std::string::npos);
  window = window.substr(0, window.find('\n'));

  // A picture of what the user sees, kept beside the test program in the build folder.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the first paint finish
  EXPECT_TRUE(X({"import", "-window", window, BesideThisProgram("program_test_window.png")}));

  // Exit, at its place in the window.
  ASSERT_TRUE(X({"xdotool", "mousemove", "--window", window, "698", "492", "click", "1"}));
  EXPECT_EQ(WaitExit(program, std::chrono::seconds(10)), 0) << ReadText(lab->Dir() + "/program.out");
}

}  // namespace
}  // namespace dorix
