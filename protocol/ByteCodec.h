// Bounds-checked reading and writing of message fields: big-endian numbers, byte runs and
// fixed-width text fields. Nothing is ever read or written outside the given bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dorix {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Size() const { return bytes_.size(); }
  bool Has(std::size_t at, std::size_t width) const { return at <= bytes_.size() && width <= bytes_.size() - at; }

  // Nothing when the field does not lie wholly inside the bytes.
  std::optional<std::uint8_t> U8(std::size_t at) const;
  std::optional<std::uint16_t> U16(std::size_t at) const;  // big-endian, unsigned
  template <std::size_t N>
  std::optional<std::array<std::uint8_t, N>> Array(std::size_t at) const {
    if (!Has(at, N)) return std::nullopt;
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = bytes_[at + i];
    return out;
  }
  // A text field: its bytes up to the first NUL inside it, or all of it when it holds none.
  std::optional<std::string> Text(std::size_t at, std::size_t width) const;
  bool Equals(std::size_t at, std::string_view expected) const;

 private:
  std::span<const std::uint8_t> bytes_;
};

class ByteWriter {
 public:
  explicit ByteWriter(std::span<std::uint8_t> out) : out_(out) {}

  // Each throws std::out_of_range for a field that does not lie wholly inside the bytes.
  void U8(std::size_t at, std::uint8_t value);
  void U16(std::size_t at, std::uint16_t value);  // big-endian
  void Bytes(std::size_t at, std::span<const std::uint8_t> bytes);
  // A text field: the text's bytes, then NUL bytes to the field's end; a text exactly as wide
  // as the field fills it with no NUL. Throws std::length_error for a longer text.
  void Text(std::size_t at, std::size_t width, std::string_view text);

 private:
  void Check(std::size_t at, std::size_t width) const;
  std::span<std::uint8_t> out_;
};

}  // namespace dorix
