// Tests inside the private network lab. Where the lab cannot be made they are skipped with
// the reason, except under CI=true, where that is a failure.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tools/lab/NetLab.h"

namespace dorix::test {

extern std::string gLabUnavailable;  // set by main() when the process could not isolate itself

inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

#define DORIX_LAB_UNAVAILABLE(reason)                                  \
  do {                                                                 \
    if (::dorix::test::InCi()) FAIL() << "network lab needed: " << (reason); \
    GTEST_SKIP() << "network lab not available: " << (reason);         \
  } while (0)

// Polls cond until it holds or the time is up; no fixed sleeps in the tests.
inline bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LabTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!gLabUnavailable.empty()) DORIX_LAB_UNAVAILABLE(gLabUnavailable);
    std::string why;
    lab = lab::NetLab::Create(2, why);
    if (!lab) DORIX_LAB_UNAVAILABLE(why);
    lab->EnterComputer();
  }
  void TearDown() override { lab.reset(); }

  std::unique_ptr<lab::NetLab> lab;
};

}  // namespace dorix::test
