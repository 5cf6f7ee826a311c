// The fixed waits of the user-interface thread, and the sweep's steps between hosts.
#pragma once

namespace dorix {

class Waits {
 public:
  virtual ~Waits() = default;
  // Blocks for ms milliseconds (the waits of a search pass and of a change).
  virtual void Sleep(int ms) = 0;
  // Handles window messages as they come for ms milliseconds: a sweep's step between two hosts,
  // during which the window repaints, answers screen readers and takes STOP or a close at once.
  virtual void Pump(int ms) = 0;
};

class SystemWaits final : public Waits {
 public:
  void Sleep(int ms) override;
  void Pump(int ms) override;
};

}  // namespace dorix
