/*
 * Reader and writer test each field against the length of their span before touching it, and
 * differ in how a misfit is reported: the reader returns an empty result or false, the writer
 * throws before a byte has changed. The offset comes with every call and no position is kept, so
 * fields can be taken in any order. Neither class owns its bytes, so the caller's buffer must
 * outlive it.
 */
#include "protocol/ByteCodec.h"

#include <algorithm>
#include <stdexcept>

namespace dorix {

std::optional<std::uint8_t> ByteReader::U8(std::size_t at) const {
  if (!Has(at, 1)) return std::nullopt;
  return bytes_[at];
}

std::optional<std::uint16_t> ByteReader::U16(std::size_t at) const {
  if (!Has(at, 2)) return std::nullopt;
  return static_cast<std::uint16_t>((bytes_[at] << 8) | bytes_[at + 1]);
}

std::optional<std::string> ByteReader::Text(std::size_t at, std::size_t width) const {
  if (!Has(at, width)) return std::nullopt;
  const auto field = bytes_.subspan(at, width);
  return std::string(field.begin(), std::find(field.begin(), field.end(), std::uint8_t{0}));
}

bool ByteReader::Equals(std::size_t at, std::string_view expected) const {
  if (!Has(at, expected.size())) return false;
  // Compared as unsigned bytes, since a plain char may be signed and would then never equal a byte
  // above 0x7F.
  return std::equal(expected.begin(), expected.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char e, std::uint8_t b) { return static_cast<std::uint8_t>(e) == b; });
}

void ByteWriter::Check(std::size_t at, std::size_t width) const {
  // Subtracting, once at is known to be in range, cannot wrap as at + width could.
  if (at > out_.size() || width > out_.size() - at) throw std::out_of_range("field past the end of the message");
}

void ByteWriter::U8(std::size_t at, std::uint8_t value) {
  Check(at, 1);
  out_[at] = value;
}

void ByteWriter::U16(std::size_t at, std::uint16_t value) {
  Check(at, 2);
  out_[at] = static_cast<std::uint8_t>(value >> 8);
  out_[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

void ByteWriter::Bytes(std::size_t at, std::span<const std::uint8_t> bytes) {
  Check(at, bytes.size());
  std::copy(bytes.begin(), bytes.end(), out_.begin() + static_cast<std::ptrdiff_t>(at));
}

void ByteWriter::Text(std::size_t at, std::size_t width, std::string_view text) {
  Check(at, width);
  if (text.size() > width) throw std::length_error("text longer than its field");
  const auto field = out_.subspan(at, width);
  std::fill(std::copy(text.begin(), text.end(), field.begin()), field.end(), std::uint8_t{0});
}

}  // namespace dorix
