// main() for tests that use the network: the process first moves into private namespaces,
// so that nothing it sends can reach the machine's networks.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/LabFixture.h"
#include "tools/lab/NetLab.h"

namespace dorix::test {
std::string gLabUnavailable;
}

int main(int argc, char** argv) {
  std::string why;
  if (!dorix::lab::Isolate(why)) dorix::test::gLabUnavailable = why;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
