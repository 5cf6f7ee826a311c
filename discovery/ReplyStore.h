// What the devices sent back: their records, in arrival order, and the last answer to an
// address change. Written by the endpoint's receiving thread, read by the window.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "protocol/Wire.h"

namespace dorix {

class ReplyStore {
 public:
  static constexpr std::size_t kRecords = 2000;
  static constexpr std::size_t kCapacity = kRecords * wire::record::kSize;  // 1,024,000 bytes

  enum : std::uint8_t { kNoAnswer = 0, kAccepted = 1, kRefused = 2 };

  ReplyStore();

  // The endpoint's datagram handler. Records beyond the 2000th are dropped.
  void IdUDPServerUDPRead(std::span<const std::uint8_t> datagram);

  // Forgets the stored records (the bytes themselves stay).
  void ResetReplies();
  std::uint32_t ReplyBytes() const;
  std::uint8_t AlterResult() const;
  void SetAlterResult(std::uint8_t result);

  // Lets f read the stored records while no datagram can be appended.
  template <class F>
  void ReadRecords(F&& f) const {
    std::lock_guard lock(mutex_);
    f(std::span<const std::uint8_t>(ReplyBuffer_.get(), ReplyBytes_));
  }

 private:
  // Each append, the reset and the reading exclude one another, so a reset made while the
  // endpoint is still open never meets half an append.
  mutable std::mutex mutex_;
  std::unique_ptr<std::uint8_t[]> ReplyBuffer_;
  std::uint32_t ReplyBytes_ = 0;
  std::uint8_t AlterResult_ = kNoAnswer;
};

}  // namespace dorix
