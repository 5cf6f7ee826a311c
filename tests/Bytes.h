// Writing expected datagrams as byte images, one field per line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace dorix::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes Zeros(std::size_t n) { return Bytes(n, 0x00); }
inline Bytes Fill(std::size_t n, std::uint8_t v) { return Bytes(n, v); }

// Prints a table row as its name, in test names and failure messages.
#define DORIX_PRINTS_NAME(Type) \
  [[maybe_unused]] void PrintTo(const Type& row, std::ostream* os) { *os << row.name; }

// Names a parameterised case after its table row's name.
struct CaseName {
  template <class Info>
  std::string operator()(const Info& row) const {
    return row.param.name;
  }
};

}  // namespace dorix::test

// Addresses in failure messages as the program writes them.
#include "protocol/Ipv4.h"
#include "protocol/MacAddress.h"
namespace dorix {
[[maybe_unused]] inline void PrintTo(const Ipv4Address& a, std::ostream* os) { *os << a.Text(); }
[[maybe_unused]] inline void PrintTo(const MacAddress& m, std::ostream* os) { *os << m.Text(); }
}  // namespace dorix

// Qt texts in failure messages as text, not as arrays of code units.
#if __has_include(<QString>)
#include <QString>
[[maybe_unused]] inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
#endif
