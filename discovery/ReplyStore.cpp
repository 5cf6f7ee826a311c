/*
 * Sorts each datagram into either an address-change result or records appended to a fixed buffer,
 * with one mutex guarding both between the receiving thread and the readers.
 */
#include "discovery/ReplyStore.h"

#include <algorithm>
#include <cstring>

#include "protocol/Datagram.h"

namespace dorix {

ReplyStore::ReplyStore() : ReplyBuffer_(std::make_unique<std::uint8_t[]>(kCapacity)) {}

void ReplyStore::IdUDPServerUDPRead(std::span<const std::uint8_t> datagram) {
  const DatagramKind kind = Classify(datagram);
  std::lock_guard lock(mutex_);
  switch (kind) {
    case DatagramKind::Accepted:
      AlterResult_ = kAccepted;
      return;
    case DatagramKind::Refused:
      AlterResult_ = kRefused;
      return;
    default:
      break;
  }
  const std::size_t room = kCapacity - ReplyBytes_;  // always whole records
  // A kind without records or a full buffer gives 0, and nothing is copied. With 1999 records
  // stored, 512 bytes are left, so a datagram of two records would keep only its first.
  const std::size_t n = std::min<std::size_t>(RecordCount(kind) * wire::record::kSize, room);
  if (n == 0) return;
  std::memcpy(ReplyBuffer_.get() + ReplyBytes_, datagram.data(), n);
  ReplyBytes_ += static_cast<std::uint32_t>(n);
}

void ReplyStore::ResetReplies() {
  std::lock_guard lock(mutex_);
  ReplyBytes_ = 0;
}

std::uint32_t ReplyStore::ReplyBytes() const {
  std::lock_guard lock(mutex_);
  return ReplyBytes_;
}

std::uint8_t ReplyStore::AlterResult() const {
  std::lock_guard lock(mutex_);
  return AlterResult_;
}

void ReplyStore::SetAlterResult(std::uint8_t result) {
  std::lock_guard lock(mutex_);
  AlterResult_ = result;
}

}  // namespace dorix
