/*
 * Puts a list of addresses to a probe so that each distinct host is asked about once, then hands
 * the verdicts back in the caller's order. The asking itself is a callback, which lets a system's
 * probe supply only that part. A fallback probe asks nothing and leaves each address Unchecked.
 */
#include "platform/AddressProbe.h"

#include <cstdint>
#include <map>
#include <utility>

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

ProbeVerdict MakeVerdict(ProbeVerdict::Kind kind, Ipv4Address address, QString why) {
  ProbeVerdict v;
  v.kind = kind;
  v.address = address;
  v.why = std::move(why);
  return v;
}

std::vector<ProbeVerdict> ProbeEachHostOnce(
    const std::vector<Ipv4Address>& addresses,
    const std::function<std::vector<ProbeVerdict>(const std::vector<Ipv4Address>& hosts)>& hosts) {
  std::vector<ProbeVerdict> verdicts(addresses.size());
  std::vector<Ipv4Address> asked;
  std::map<std::uint32_t, std::size_t> first;            // address, its index in `addresses`
  std::vector<std::pair<std::size_t, std::size_t>> got;  // index in `verdicts`, index in `asked`
  std::vector<std::pair<std::size_t, std::size_t>> copies;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const Ipv4Address a = addresses[i];
    // Repeats are caught before the host check, so a repeated non-host address is copied too. For
    // hosts A, B, A: asked is A, B; got is (0,0), (1,1); copies is (2,0).
    if (const auto [it, added] = first.emplace(a.Number(), i); !added) {
      copies.emplace_back(i, it->second);
    } else if (!a.IsHostAddress()) {
      verdicts[i] = MakeVerdict(ProbeVerdict::Kind::Unchecked, a, QStringLiteral("is no host's address"));
    } else {
      got.emplace_back(i, asked.size());
      asked.push_back(a);
    }
  }
  // Answers are matched by position, so the callback must keep the order of asked; it is not
  // called for an empty list.
  std::vector<ProbeVerdict> answers = asked.empty() ? std::vector<ProbeVerdict>() : hosts(asked);
  for (const auto& [i, k] : got) {
    // Where the callback returned too few answers, the remaining addresses become Unchecked rather
    // than NoAnswer.
    verdicts[i] = k < answers.size() ? std::move(answers[k])
                                     : MakeVerdict(ProbeVerdict::Kind::Unchecked, addresses[i],
                                                   QStringLiteral("cannot be asked here: the system gave no answer"));
  }
  // Comes last because the first occurrence's verdict must be final before it is copied.
  for (const auto& [copy, original] : copies) verdicts[copy] = verdicts[original];
  return verdicts;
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
