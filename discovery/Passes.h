#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/UdpEndpoint.h"
#include "platform/Waits.h"

namespace dorix {

// One pass per usable local address, in list order. Each pass stores its address in the
// endpoint's binding before opening it, so every request leaves from the address of its own
// pass; it then sends, waits for the answers and closes. Errors end the passes at once.
void RunPasses(const std::vector<QString>& localIPs, UdpEndpoint& endpoint, Waits& waits, int waitMs,
               const std::function<void()>& send);

}  // namespace dorix
