// What an emulator logged of the datagrams it received.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tests/Wait.h"

namespace dorix::test {

struct Rx {
  std::string from;  // address:port
  std::string to;
  std::size_t length;
  std::string hex;
};

// The emulator's "rx <from> <to> <length> <hex>" lines.
inline std::vector<Rx> Received(const std::string& log) {
  std::vector<Rx> rx;
  std::istringstream lines(ReadText(log));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream f(line);
    std::string kind;
    Rx r;
    if (f >> kind >> r.from >> r.to >> r.length && kind == "rx") {
      f >> r.hex;
      rx.push_back(r);
    }
  }
  return rx;
}

// How many of the datagrams an emulator received were address changes (anything but a search
// request, which is 20 bytes).
inline std::size_t Changes(const std::string& log) {
  std::size_t n = 0;
  for (const Rx& rx : Received(log)) {
    if (rx.length != 20) ++n;
  }
  return n;
}

}  // namespace dorix::test
