// The fixed waits of the user-interface thread and the message pump between sweep hosts.
#pragma once

namespace dorix {

class Waits {
 public:
  virtual ~Waits() = default;
  virtual void Sleep(int ms) = 0;
  // Handles the window messages waiting in the queue, then returns.
  virtual void ProcessMessages() = 0;
};

class SystemWaits final : public Waits {
 public:
  void Sleep(int ms) override;
  void ProcessMessages() override;
};

}  // namespace dorix
