/*
 * Waits either by blocking the thread or by running a nested event loop.
 */
#include "platform/Waits.h"

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

namespace dorix {

void SystemWaits::Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Handlers of other events can run before this returns.
void SystemWaits::Pump(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace dorix
