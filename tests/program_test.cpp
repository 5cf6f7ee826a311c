// The program itself, started as a user starts it, on an X display inside the lab: the window
// appears only after the first search, lists the emulated devices, and Exit ends the program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/LabDisplay.h"

namespace dorix {
namespace {

using lab::NetLab;
using test::ReadText;
using test::WaitFor;

// xdotool matches names as regular expressions.
const char* const kTitlePattern = "^DORIX Search 1\\.5 \\(2011/01/07\\)$";

class ProgramTest : public test::LabTest {
 protected:
  void SetUp() override {
    test::LabTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string why = display.Start(*lab);
    if (!why.empty()) DORIX_LAB_UNAVAILABLE(why);
    a = lab->StartEmulator(0, {"--device", "mac=00:0E:0C:01:00:01,model=DORIX-100,ip=10.77.1.21"});
    b = lab->StartEmulator(1, {"--device", "mac=00:0E:0C:02:00:01,model=DORIX-200,ip=10.77.2.21"});
  }
  bool X(std::vector<std::string> argv, std::string* out = nullptr) { return display.X(std::move(argv), out); }

  NetLab::Emulator a, b;
  test::LabDisplay display;
};

TEST_F(ProgramTest, StartsShowsTheDevicesAfterTheFirstSearchAndExits) {
  pid_t program;
  {
    test::EnvFor platform("QT_QPA_PLATFORM", "xcb");
    test::EnvFor x("DISPLAY", display.name);
    // Settings and the journal of its own: nothing a user's earlier window left (a site to
    // open again) asks anything at the start.
    test::EnvFor config("XDG_CONFIG_HOME", lab->Dir() + "/config");
    test::EnvFor data("XDG_DATA_HOME", lab->Dir() + "/data");
    program = lab->Spawn(-1, {NetLab::SearchPath()}, lab->Dir() + "/program.out");
  }
  std::string window;
  ASSERT_TRUE(WaitFor(
      [&] {
        return X({"xdotool", "search", "--onlyvisible", "--name", kTitlePattern}, &window);
      },
      std::chrono::seconds(20)))
      << ReadText(lab->Dir() + "/program.out") << "\nXvfb on " << display.name << ":\n"
      << ReadText(lab->Dir() + "/xvfb.out");
  // By the time the window is shown, the first search has broadcast from both addresses.
  EXPECT_NE(ReadText(a.log).find("rx 10.77.1.1:"), std::string::npos);
  EXPECT_NE(ReadText(b.log).find("rx 10.77.2.1:"), std::string::npos);
  window = window.substr(0, window.find('\n'));

  // A picture of what the user sees, kept beside the test program in the build folder.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the first paint finish
  EXPECT_TRUE(X({"import", "-window", window, test::BesideThisProgram("program_test_window.png")}));

  // Exit, at its place in the window.
  ASSERT_TRUE(X({"xdotool", "mousemove", "--window", window, "698", "492", "click", "1"}));
  EXPECT_EQ(test::WaitExit(program, std::chrono::seconds(10)), 0) << ReadText(lab->Dir() + "/program.out");
}

}  // namespace
}  // namespace dorix
