#include "platform/Waits.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

namespace dorix {

void SystemWaits::Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void SystemWaits::ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace dorix
