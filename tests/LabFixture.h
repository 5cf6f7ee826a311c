// Tests inside the private network lab. Where the lab cannot be made they are skipped with
// the reason, except under CI=true, where that is a failure.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/Wait.h"
#include "tools/lab/NetLab.h"

namespace dorix::test {

extern std::string gLabUnavailable;  // set by main() when the process could not isolate itself

#define DORIX_LAB_UNAVAILABLE(reason)                                        \
  do {                                                                       \
    if (::dorix::test::InCi()) FAIL() << "network lab needed: " << (reason); \
    GTEST_SKIP() << "network lab not available: " << (reason);               \
  } while (0)

class LabTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!gLabUnavailable.empty()) DORIX_LAB_UNAVAILABLE(gLabUnavailable);
    std::string why;
    lab = lab::NetLab::Create(subnets, why);
    if (!lab) DORIX_LAB_UNAVAILABLE(why);
    lab->EnterComputer();
  }
  void TearDown() override { lab.reset(); }

  std::unique_ptr<lab::NetLab> lab;
  int subnets = 2;  // a fixture may set another count in its constructor
};

}  // namespace dorix::test
