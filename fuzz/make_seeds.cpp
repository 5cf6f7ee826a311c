// Writes the seed corpus: real records as the emulated devices send them, a pair, the answers
// to an address change, and the requests themselves.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/Datagram.h"
#include "protocol/Messages.h"
#include "tools/devsim/Emulator.h"

namespace {

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The store's input form: two length bytes (in units of 4) before each datagram.
std::vector<std::uint8_t> Framed(const std::vector<std::vector<std::uint8_t>>& datagrams) {
  std::vector<std::uint8_t> out;
  for (const auto& d : datagrams) {
    const std::size_t units = (d.size() + 3) / 4;
    out.push_back(static_cast<std::uint8_t>(units >> 8));
    out.push_back(static_cast<std::uint8_t>(units));
    out.insert(out.end(), d.begin(), d.end());
    out.resize(out.size() + units * 4 - d.size(), 0);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds <classify corpus dir> <store corpus dir>\n");
    return 2;
  }
  const std::string classify = argv[1], store = argv[2];
  using namespace dorix;
  devsim::Emulator devices(devsim::GenerateDevices(3, Ipv4Address(192, 168, 0, 20)));
  const auto search = SearchRequest();
  const auto records = devices.Handle({search.begin(), search.end()});
  devsim::Emulator paired(devsim::GenerateDevices(2, Ipv4Address(10, 0, 0, 5)));
  paired.SetPaired(true);
  const auto pair = paired.Handle({search.begin(), search.end()});
  const auto acceptedReply = AlterReply(true), refusedReply = AlterReply(false);
  const std::vector<std::uint8_t> accepted(acceptedReply.begin(), acceptedReply.end());
  const std::vector<std::uint8_t> refused(refusedReply.begin(), refusedReply.end());
  AlterSettings s;
  s.address = {10, 0, 0, 9};
  s.mask = {255, 255, 255, 0};
  s.softwareIp = "10.0.0.1";
  const auto alter = AlterRequest(s, AlterForm::Full);

  Write(classify + "/record", records[0].bytes);
  Write(classify + "/pair", pair[0].bytes);
  Write(classify + "/accepted", accepted);
  Write(classify + "/refused", refused);
  Write(classify + "/search", {search.begin(), search.end()});
  Write(classify + "/alter", alter);
  Write(store + "/three-devices", Framed({records[0].bytes, records[1].bytes, records[2].bytes}));
  Write(store + "/pair-and-answer", Framed({pair[0].bytes, accepted, records[1].bytes}));
  Write(store + "/repeated", Framed({records[0].bytes, records[0].bytes, refused, records[0].bytes}));
  return 0;
}
