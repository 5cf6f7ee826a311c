// What the devices sent back: their records, in arrival order, and the last answer to an
// address change. Written by the endpoint's receiving thread, read by the window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "interfaces/AnswerOrigin.h"
#include "platform/Socket.h"
#include "protocol/Datagram.h"
#include "protocol/MacAddress.h"
#include "protocol/Wire.h"

namespace dorix {

class ReplyStore {
 public:
  static constexpr std::size_t kRecords = 2000;
  static constexpr std::size_t kCapacity = kRecords * wire::record::kSize;  // 1,024,000 bytes

  enum : std::uint8_t { kNoAnswer = 0, kAccepted = 1, kRefused = 2 };

  ReplyStore();

  // The endpoint's datagram handler. A record whose MAC address is already held in this run is
  // not stored again, so a device that repeats its answer cannot crowd out the others: the
  // 2000 places count distinct devices. Records beyond the 2000th are dropped.
  void HandleDatagram(std::span<const std::uint8_t> datagram, const net::Local& heardOn = {},
                      const AnswerSender& sender = {});

  // Forgets the stored records (the bytes themselves stay).
  void ResetReplies();
  std::uint32_t ReplyBytes() const;
  std::uint8_t AlterResult() const;
  void SetAlterResult(std::uint8_t result);

  // Lets f read the stored records while no datagram can be appended.
  template <class F>
  void ReadRecords(F&& f) const {
    std::lock_guard lock(mutex_);
    f(std::span<const std::uint8_t>(replyBuffer_.get(), replyBytes_));
  }
  // Every stored record, read, in arrival order.
  std::vector<DeviceRecord> Records() const;
  // The same, with what is known of each record beside it.
  template <class F>
  void ReadRecordsWithOrigins(F&& f) const {
    std::lock_guard lock(mutex_);
    f(std::span<const std::uint8_t>(replyBuffer_.get(), replyBytes_),
      std::span<const AnswerOrigin>(origins_.data(), replyBytes_ / wire::record::kSize));
  }

 private:
  void Append(std::span<const std::uint8_t, wire::record::kSize> record, const net::Local& heardOn,
              const AnswerSender& sender);
  // The slot of mac in the table: where it is held, or the empty slot where it would go.
  std::size_t Slot(std::uint64_t key) const;

  // Each append, the reset and the reading exclude one another, so a reset made while the
  // endpoint is still open never meets half an append.
  mutable std::mutex mutex_;
  std::unique_ptr<std::uint8_t[]> replyBuffer_;
  std::uint32_t replyBytes_ = 0;
  std::uint8_t alterResult_ = kNoAnswer;
  std::vector<AnswerOrigin> origins_;
  // MACs held in this run: open addressing, made once, twice as many slots as records, so an
  // append costs one probe or a few and never allocates. A slot holds the MAC + 1 (0: empty)
  // and the record's number.
  struct MacSlot {
    std::uint64_t key = 0;
    std::uint32_t record = 0;
  };
  static constexpr std::size_t kSlots = 4096;
  static_assert(kSlots >= 2 * kRecords && (kSlots & (kSlots - 1)) == 0);
  std::vector<MacSlot> macs_;
};

}  // namespace dorix
