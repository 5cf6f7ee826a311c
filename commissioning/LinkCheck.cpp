/*
 * Asks the network itself whether an address is in use, beyond what the holders list knows, and
 * sorts each probe verdict into free, taken or unchecked. JudgeLink makes that decision for all
 * three callers: the check of a single change, of a whole plan, and of a free-address offer. The
 * plan and the offer send their addresses in one Probe call and match verdicts to addresses by
 * position. A taken address refuses a plan row or passes over an offer candidate, while an
 * unchecked one stays usable and carries its reason along.
 */
#include "commissioning/LinkCheck.h"

#include <algorithm>

#include "devices/NetworkRules.h"

namespace dorix {
namespace {

// How many free addresses the offer asks about at once: a site where more than this many free
// addresses in a row are answered by strangers is no site to offer one in.
constexpr std::size_t kOfferCandidates = 16;

}  // namespace

QString LinkCheck::Text() const {
  const QString address = AddressText(verdict.address);
  switch (kind) {
    case Kind::Free: return {};
    case Kind::Taken:
      if (verdict.kind == ProbeVerdict::Kind::ThisComputer) {
        // No full stop here or in the other texts; CheckPlanAddresses adds it when it builds a
        // row's reason or note.
        return QStringLiteral("%1 is this computer's own address").arg(address);
      }
      return QStringLiteral("%1 is answered by another host, %2")
          .arg(address, verdict.mac ? QString::fromLatin1(verdict.mac->ColonText()) : QStringLiteral("unknown"));
    case Kind::Unchecked: return QStringLiteral("%1 was not checked for other hosts: it %2").arg(address, verdict.why);
  }
  return {};
}

LinkCheck JudgeLink(const ProbeVerdict& v, MacAddress mac, const DeviceList& listed) {
  using K = ProbeVerdict::Kind;
  switch (v.kind) {
    case K::NoAnswer: return {LinkCheck::Kind::Free, v};
    case K::ThisComputer: return {LinkCheck::Kind::Taken, v};
    case K::NotOnLink:
    case K::Unchecked: return {LinkCheck::Kind::Unchecked, v};
    case K::Answered: {
      // An answer from the device being changed is no clash, and neither is one without a MAC.
      if (!v.mac || *v.mac == mac) return {LinkCheck::Kind::Free, v};
      // The system remembered an answer it had no time to ask again: from a device listed at
      // another address now, it is out of date.
      if (v.heardMsAgo.value_or(0) > 0) {
        const Device* moved = FindDevice(listed, *v.mac);
        if (moved && moved->Address() != v.address) return {LinkCheck::Kind::Free, v};
      }
      return {LinkCheck::Kind::Taken, v};
    }
  }
  return {LinkCheck::Kind::Unchecked, v};
}

std::optional<LinkCheck> CheckNewAddress(AddressProbe& probe, MacAddress mac, Ipv4Address current, Ipv4Address next,
                                         const DeviceList& listed) {
  if (next == current) return std::nullopt;
  const std::vector<ProbeVerdict> verdicts = probe.Probe({next}, kProbeWaitMs);
  if (verdicts.empty()) return LinkCheck{LinkCheck::Kind::Unchecked, {ProbeVerdict::Kind::Unchecked, next, {}, {}, {}}};
  return JudgeLink(verdicts.front(), mac, listed);
}

std::vector<AddressHolder> CheckPlanAddresses(AddressProbe& probe, AddressPlan& plan, const DeviceList& listed) {
  std::vector<AddressHolder> answered;
  std::vector<Ipv4Address> asked;
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < plan.rows.size(); ++i) {
    const PlanRow& r = plan.rows[i];
    // A device keeping its address is not asked about, so a plan that moves nobody sends no probe.
    if (!r.Planned() || r.settings->address == r.device.Address()) continue;
    asked.push_back(r.settings->address);
    // Keeps the way back from verdict to row: if only rows 0 and 3 are asked about, verdicts[1]
    // belongs to row 3.
    rows.push_back(i);
  }
  if (asked.empty()) return answered;
  const std::vector<ProbeVerdict> verdicts = probe.Probe(asked, kProbeWaitMs);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    PlanRow& r = plan.rows[rows[k]];
    const LinkCheck check = k < verdicts.size() ? JudgeLink(verdicts[k], r.device.Mac(), listed)
                                                : LinkCheck{LinkCheck::Kind::Unchecked,
                                                            {ProbeVerdict::Kind::Unchecked, asked[k], {}, {}, {}}};
    if (check.kind == LinkCheck::Kind::Taken) {
      // Refuse clears the row's settings, so the address is read from the verdict from here on.
      r.Refuse(check.Text() + u'.');
      if (check.verdict.kind == ProbeVerdict::Kind::Answered) {
        const QString mac =
            check.verdict.mac ? QString::fromLatin1(check.verdict.mac->ColonText()) : QStringLiteral("unknown");
        answered.push_back({check.verdict.address, QStringLiteral("answered by another host, %1").arg(mac),
                            check.verdict.mac, AddressHolder::Kind::Host});
      }
    } else if (check.kind == LinkCheck::Kind::Unchecked) {
      // The row stays planned; the text goes after any note about skipped addresses already there.
      r.note += (r.note.isEmpty() ? QString() : QStringLiteral(" ")) + check.Text() + u'.';
    }
  }
  return answered;
}

std::optional<ProbedOffer> OfferProbedFreeAddress(AddressProbe& probe, const Device& device,
                                                  std::vector<AddressHolder> holders, const DeviceList& listed) {
  // The first free addresses as the table knows them, each one taken in turn.
  std::vector<Ipv4Address> candidates;
  std::optional<FreeAddressOffer> first;
  for (std::size_t k = 0; k < kOfferCandidates; ++k) {
    const auto offer = OfferFreeAddressFor(device, holders);
    if (!offer) return std::nullopt;
    if (!first) first = offer;
    if (!offer->address) break;
    candidates.push_back(*offer->address);
    // Marks the candidate as taken in this function's own copy of the holders, so the next round
    // finds the following free address; without it each round would offer the same one.
    holders.push_back({*offer->address, {}, std::nullopt});
  }
  if (candidates.empty()) return ProbedOffer{*first, std::nullopt};
  const std::vector<ProbeVerdict> verdicts = probe.Probe(candidates, kProbeWaitMs);
  for (std::size_t k = 0; k < candidates.size() && k < verdicts.size(); ++k) {
    const LinkCheck check = JudgeLink(verdicts[k], device.Mac(), listed);
    // The first candidate not taken wins, even an unchecked one; its check is returned with it so
    // the caller can tell.
    if (check.kind == LinkCheck::Kind::Taken) continue;
    FreeAddressOffer offer = *first;
    offer.address = candidates[k];
    return ProbedOffer{offer, check};
  }
  // Every one asked is answered by another host: none is offered.
  FreeAddressOffer none = *first;
  none.address.reset();
  return ProbedOffer{none, std::nullopt};
}

}  // namespace dorix
