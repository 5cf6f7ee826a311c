// address_probe: the Windows address probe, driven by the lab test that runs it under Wine
// inside a private network lab (tests/windows_lab_test.cpp). It probes the addresses it is
// given, all at once, and prints one verdict a line; the lab test judges.
//   address_probe <wait ms> <ip> [<ip>...]
//   verdict <ip> <kind> <mac or -> <why>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/AddressProbe.h"

int main(int argc, char** argv) {
  using namespace dorix;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 3) {
    std::fprintf(stderr, "usage: address_probe <wait ms> <ip>...\n");
    return 2;
  }
  std::vector<Ipv4Address> addresses;
  for (int i = 2; i < argc; ++i) {
    const auto ip = Ipv4Address::Read(argv[i]);
    if (!ip) {
      std::fprintf(stderr, "address_probe: not an address: %s\n", argv[i]);
      return 2;
    }
    addresses.push_back(*ip);
  }
  for (const ProbeVerdict& v : SystemAddressProbe()->Probe(addresses, std::stoi(argv[1]))) {
    std::printf("verdict %s %s %s %s\n", v.address.Text().c_str(), KindName(v.kind),
                v.mac ? v.mac->ColonText().c_str() : "-", v.why.toUtf8().constData());
  }
  return 0;
}
