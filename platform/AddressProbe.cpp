#include "platform/AddressProbe.h"

namespace dorix {

const char* KindName(ProbeVerdict::Kind kind) {
  switch (kind) {
    case ProbeVerdict::Kind::Answered: return "Answered";
    case ProbeVerdict::Kind::NoAnswer: return "NoAnswer";
    case ProbeVerdict::Kind::ThisComputer: return "ThisComputer";
    case ProbeVerdict::Kind::NotOnLink: return "NotOnLink";
    case ProbeVerdict::Kind::Unchecked: return "Unchecked";
  }
  return "?";
}

namespace {

class Unasked final : public AddressProbe {
 public:
  std::vector<ProbeVerdict> Probe(const std::vector<Ipv4Address>& addresses, int) override {
    std::vector<ProbeVerdict> verdicts;
    for (const Ipv4Address a : addresses) {
      verdicts.push_back({ProbeVerdict::Kind::Unchecked, a, std::nullopt, std::nullopt,
                          QStringLiteral("cannot be asked here: nothing asks the links")});
    }
    return verdicts;
  }
};

}  // namespace

std::unique_ptr<AddressProbe> NoAddressProbe() { return std::make_unique<Unasked>(); }

}  // namespace dorix
