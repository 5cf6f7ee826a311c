#include "search/ReplyStore.h"

#include <algorithm>
#include <cstring>

#include "protocol/Datagram.h"

namespace dorix {
namespace {

// The table's key for a record's MAC: the MAC's number + 1, as 0 marks an empty slot.
std::uint64_t MacKey(std::span<const std::uint8_t, wire::record::kSize> record) {
  MacOctets mac;
  std::copy_n(record.begin() + wire::record::kMac, mac.size(), mac.begin());
  return MacAddress(mac).Number() + 1;
}

Ipv4Address AddressOf(std::span<const std::uint8_t> record) {
  Ipv4Octets a;
  std::copy_n(record.begin() + wire::record::kAddress, a.size(), a.begin());
  return Ipv4Address(a);
}

}  // namespace

// The buffer is left uninitialised, so only the bytes below replyBytes_ may be read.
ReplyStore::ReplyStore()
    : replyBuffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kCapacity)), origins_(kRecords), macs_(kSlots) {}

// Finds the slot holding the key, or the empty one where it belongs. The shift leaves 12 bits, and
// the mask wraps the search round only if kSlots is a power of two. An absent key ends the search
// only at an empty slot, so the table must never fill up.
std::size_t ReplyStore::Slot(std::uint64_t key) const {
  // Fibonacci hashing spreads MACs that differ only in their last bytes.
  std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 52) & (kSlots - 1);
  while (macs_[i].key != 0 && macs_[i].key != key) i = (i + 1) & (kSlots - 1);
  return i;
}

void ReplyStore::Append(std::span<const std::uint8_t, wire::record::kSize> record, const net::Local& heardOn,
                        const AnswerSender& sender) {
  const std::uint64_t key = MacKey(record);
  const std::size_t slot = Slot(key);
  const Ipv4Address address = AddressOf(record);
  const bool unicastFromItself = sender.unicast && sender.ip == address;
  // Whoever sent an answer holds the address it came from, whatever its record says.
  const bool sentFromElsewhere = !sender.ip.IsUnspecified() && sender.ip != address;
  if (macs_[slot].key == key) {
    AnswerOrigin& first = origins_[macs_[slot].record];
    if (sentFromElsewhere) first.SentFrom(sender.ip);
    const auto held = std::span<const std::uint8_t>(replyBuffer_.get() + macs_[slot].record * wire::record::kSize,
                                                    wire::record::kSize);
    if (address != AddressOf(held)) first.AnsweredFrom(address);
    // Every value a device reports, from its model name to its terminal ID.
    constexpr std::size_t kFrom = wire::record::kModelName, kTo = wire::record::kTerminalId + 2;
    if (!std::equal(record.begin() + kFrom, record.begin() + kTo, held.begin() + kFrom)) {
      first.answeredDifferently = true;
    } else if (sender.unicast && first.unicastAnswers < UINT16_MAX) {
      ++first.unicastAnswers;
    }
    first.Heard(heardOn);
    // Only an answer from the stored record's own address proves that one reachable.
    if (unicastFromItself && address == AddressOf(held)) first.reachedByUnicast = true;
    return;
  }
  if (replyBytes_ + wire::record::kSize > kCapacity) return;
  const auto number = static_cast<std::uint32_t>(replyBytes_ / wire::record::kSize);
  std::memcpy(replyBuffer_.get() + replyBytes_, record.data(), record.size());
  origins_[number] = AnswerOrigin{};
  origins_[number].heardOn = heardOn;
  origins_[number].reachedByUnicast = unicastFromItself;
  origins_[number].unicastAnswers = sender.unicast ? 1 : 0;
  if (sentFromElsewhere) origins_[number].SentFrom(sender.ip);
  macs_[slot] = {key, number};
  replyBytes_ += static_cast<std::uint32_t>(wire::record::kSize);
}

void ReplyStore::HandleDatagram(std::span<const std::uint8_t> datagram, const net::Local& heardOn,
                                const AnswerSender& sender) {
  const DatagramKind kind = Classify(datagram);
  std::lock_guard lock(mutex_);
  switch (kind) {
    case DatagramKind::Accepted: alterResult_ = kAccepted; return;
    case DatagramKind::Refused: alterResult_ = kRefused; return;
    default: break;
  }
  for (int i = 0; i < RecordCount(kind); ++i) {
    Append(datagram.subspan(static_cast<std::size_t>(i) * wire::record::kSize).first<wire::record::kSize>(), heardOn,
           sender);
  }
}

void ReplyStore::ResetReplies() {
  std::lock_guard lock(mutex_);
  replyBytes_ = 0;
  // Must go with the count: a key left behind would make a new answer look like a repeat of a
  // discarded record.
  std::fill(macs_.begin(), macs_.end(), MacSlot{});
}

std::uint32_t ReplyStore::ReplyBytes() const {
  std::lock_guard lock(mutex_);
  return replyBytes_;
}

std::uint8_t ReplyStore::AlterResult() const {
  std::lock_guard lock(mutex_);
  return alterResult_;
}

void ReplyStore::SetAlterResult(std::uint8_t result) {
  std::lock_guard lock(mutex_);
  alterResult_ = result;
}

std::vector<DeviceRecord> ReplyStore::Records() const {
  std::vector<DeviceRecord> records;
  ReadRecords([&](std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at + wire::record::kSize <= bytes.size(); at += wire::record::kSize) {
      records.push_back(ReadDeviceRecord(bytes.subspan(at).first<wire::record::kSize>()));
    }
  });
  return records;
}

}  // namespace dorix
