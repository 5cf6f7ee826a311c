#include "discovery/Passes.h"

#include "discovery/FormState.h"

namespace dorix {

void RunPasses(const std::vector<QString>& localIPs, UdpEndpoint& endpoint, Waits& waits, int waitMs,
               const std::function<void()>& send) {
  for (const QString& ip : localIPs) {
    if (!IsUsableAddress(ip)) continue;
    endpoint.SetBindingIP(ip.toStdString());
    endpoint.SetActive(true);
    send();
    // Answers are collected by the receiving thread meanwhile.
    waits.Sleep(waitMs);
    endpoint.SetActive(false);
  }
}

}  // namespace dorix
