#include "change/PlanRun.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "change/AddressChange.h"
#include "devices/DeviceList.h"
#include "devices/NetworkRules.h"
#include "journal/ChangeRecorder.h"
#include "platform/DeviceText.h"
#include "protocol/Messages.h"
#include "search/Search.h"

namespace dorix {
namespace {

bool Stopped(const PlanRunHooks& hooks) { return hooks.stopAsked && hooks.stopAsked(); }

void Progress(const PlanRunHooks& hooks, const QString& text) {
  if (hooks.progress) hooks.progress(text);
}

// Waits ms on the event loop in half-second steps, so that Stop ends it soon.
void PumpUnlessStopped(Waits& waits, int ms, const PlanRunHooks& hooks) {
  for (int left = ms; left > 0 && !Stopped(hooks); left -= 500) waits.Pump(std::min(left, 500));
}

// Every device the checks heard, each by its latest answer: its record's bytes and what is known
// of where it came from, in the order the devices were first heard.
class LatestAnswers {
 public:
  // Takes what the store holds after one search: a device heard again replaces its earlier
  // answer. Adds to `heard` the MACs that answered this search with one record: one that
  // answered with two is not settled (still applying, or two devices with one MAC).
  void Take(const ReplyStore& store, std::unordered_set<MacAddress>& heard) {
    store.ReadRecordsWithOrigins([&](std::span<const std::uint8_t> records, std::span<const AnswerOrigin> origins) {
      for (std::size_t i = 0; i < origins.size(); ++i) {
        const auto bytes = records.subspan(i * wire::record::kSize).first<wire::record::kSize>();
        const DeviceRecord record = ReadDeviceRecord(bytes);
        if (!origins[i].answeredDifferently) heard.insert(record.mac);
        const auto [at, added] = index_.emplace(record.mac, origins_.size());
        if (added) {
          bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
          origins_.push_back(origins[i]);
          records_.push_back(record);
        } else {
          std::copy(bytes.begin(), bytes.end(),
                    bytes_.begin() + static_cast<std::ptrdiff_t>(at->second * wire::record::kSize));
          origins_[at->second] = origins[i];
          records_[at->second] = record;
        }
      }
    });
  }
  std::optional<CheckedAnswer> Of(MacAddress mac) const {
    const auto at = index_.find(mac);
    if (at == index_.end()) return std::nullopt;
    const AnswerOrigin& origin = origins_[at->second];
    return CheckedAnswer{records_[at->second], origin.answeredDifferently,
                         origin.AnsweredAsTwo(static_cast<int>(kSearchSchedule.sendsAt.size()))};
  }
  // The MACs other than `mac` that answered from `address`.
  std::vector<MacAddress> OthersAt(Ipv4Address address, MacAddress mac) const {
    std::vector<MacAddress> others;
    for (const DeviceRecord& r : records_) {
      if (r.address == address && r.mac != mac) others.push_back(r.mac);
    }
    return others;
  }
  DeviceList Devices(const std::vector<LocalAddress>& places, const InterfaceReport& report) const {
    return ReadDevices(bytes_, origins_, places, report, static_cast<int>(kSearchSchedule.sendsAt.size()));
  }

 private:
  std::unordered_map<MacAddress, std::size_t> index_;
  std::vector<std::uint8_t> bytes_;
  std::vector<AnswerOrigin> origins_;
  std::vector<DeviceRecord> records_;
};

}  // namespace

QString Verdict::Text() const {
  switch (kind) {
    case Kind::Confirmed: return QStringLiteral("Confirmed");
    case Kind::ConfirmedOnTwo: return QStringLiteral("Confirmed, but ") + details.join(QStringLiteral("; "));
    case Kind::NotApplied: return QStringLiteral("Not applied");
    case Kind::Different: return QStringLiteral("Different: ") + details.join(QStringLiteral(", "));
    case Kind::AnsweredTwice:
      return QStringLiteral(
          "Answered twice: its MAC answered one check with two different records (two devices with "
          "one MAC, or another host answering for it)");
    case Kind::Clash: return QStringLiteral("Clash: ") + details.join(QStringLiteral("; "));
    case Kind::NoAnswer: return QStringLiteral("No answer");
    case Kind::NotVerified: return QStringLiteral("Not verified");
    case Kind::NotSent:
      return details.isEmpty() ? QStringLiteral("Not sent")
                               : QStringLiteral("Not sent: ") + details.join(QStringLiteral("; "));
    case Kind::AlreadyAsPlanned: return QString::fromLatin1(kAlreadyAsPlanned);
  }
  return {};
}

Verdict JudgeRow(const PlanRow& row, const std::optional<CheckedAnswer>& answer) {
  if (!row.settings) return {Verdict::Kind::NotSent, row.why.isEmpty() ? QStringList() : QStringList{row.why}};
  if (!answer) return {Verdict::Kind::NoAnswer, {}};
  if (answer->answeredDifferently) return {Verdict::Kind::AnsweredTwice, {}};
  const AlterSettings& sent = *row.settings;
  const DeviceRecord& got = answer->record;
  const QStringList differs =
      DifferenceTexts(CompareSettings(SettingsOf(sent), SettingsOf(got)), QStringLiteral("planned"));
  if (differs.isEmpty() && answer->answeredAsTwo) {
    // The change names the MAC: both took it, and now share one address.
    return {Verdict::Kind::ConfirmedOnTwo,
            {QStringLiteral("two devices answer as %1: both now hold %2")
                 .arg(QString::fromLatin1(got.mac.Text()), AddressText(got.address))}};
  }
  if (differs.isEmpty()) return {Verdict::Kind::Confirmed, {}};
  // Still at its old address: the change did not take, whatever the device answered to it.
  if (got.address == row.device.Address() && got.address != sent.address) return {Verdict::Kind::NotApplied, {}};
  return {Verdict::Kind::Different, differs};
}

std::optional<JournalVerdict::Kind> JournalKind(Verdict::Kind kind) {
  using K = Verdict::Kind;
  using J = JournalVerdict::Kind;
  switch (kind) {
    case K::Confirmed: return J::Confirmed;
    // Confirmed, with the words that say two devices took it.
    case K::ConfirmedOnTwo: return J::Confirmed;
    case K::NotApplied: return J::NotApplied;
    case K::Different: return J::Different;
    case K::AnsweredTwice: return J::AnsweredTwice;
    case K::Clash: return J::Clash;
    case K::NoAnswer: return J::NoAnswer;
    case K::NotVerified: return J::NotVerified;
    case K::NotSent: return J::NotSent;
    case K::AlreadyAsPlanned: return std::nullopt;
  }
  return std::nullopt;
}

QString PlanResult::Summary() const {
  int counts[10] = {};
  for (const auto& v : verdicts) {
    if (v) ++counts[static_cast<int>(v->kind)];
  }
  using K = Verdict::Kind;
  QStringList parts{QStringLiteral("%1 confirmed").arg(counts[static_cast<int>(K::Confirmed)])};
  const std::pair<K, const char*> others[] = {{K::ConfirmedOnTwo, "confirmed on two devices with one MAC"},
                                              {K::NotApplied, "not applied"},
                                              {K::Different, "different"},
                                              {K::AnsweredTwice, "answered twice"},
                                              {K::Clash, "clash"},
                                              {K::NoAnswer, "no answer"},
                                              {K::NotVerified, "not verified"},
                                              {K::NotSent, "not sent"},
                                              {K::AlreadyAsPlanned, "already as planned"}};
  for (const auto& [kind, text] : others) {
    if (const int n = counts[static_cast<int>(kind)]) parts << QStringLiteral("%1 %2").arg(n).arg(QLatin1String(text));
  }
  QString summary = parts.join(QStringLiteral(", "));
  if (rounds > 0)
    summary += rounds == 1 ? QStringLiteral(", in 1 round") : QStringLiteral(", in %1 rounds").arg(rounds);
  return summary;
}

std::vector<std::size_t> PlanRun::Send(const AddressPlan& plan, const std::vector<std::size_t>& rows, int round,
                                       const PlanRunHooks& hooks, QStringList& troubles) {
  // The endpoint may be open from window creation: each change leaves from its own address.
  e_.endpoint.Close();
  const QStringList lost = e_.TakeInventory();  // an adapter plugged or gone since the plan
  std::vector<std::size_t> sent;
  const PassFailures failures = RunPasses(
      BroadcastPlaces(e_.inventory.report), e_.endpoint, e_.waits, {{0}, kAlterWaitMs}, [&](PassPlaces& from) {
        for (const std::size_t i : rows) {
          const QString progress = QStringLiteral("Sending %1 of %2").arg(sent.size() + 1).arg(rows.size());
          Progress(hooks, round == 1
                              ? progress
                              : QStringLiteral("Round %1 of %2: ").arg(round).arg(kPlanRounds) + progress.toLower());
          const auto message = AlterRequest(*plan.rows[i].settings, AlterForm::Full);
          from.Each([&](const LocalAddress&, std::size_t place) {
            e_.endpoint.BroadcastFrom(place, message, wire::kDiscoveryPort);
          });
          sent.push_back(i);
          e_.waits.Pump(0);  // the dialog repaints and hears Stop between devices
          if (Stopped(hooks)) break;
        }
      });
  // The accept and refuse replies carry no MAC: with many changes in flight they cannot be
  // matched to a device, so they decide nothing here. The checks after the restart are the
  // truth of what each device took.
  e_.store.SetAlterResult(ReplyStore::kNoAnswer);
  troubles += UnusedAddressesTexts(
      QStringLiteral("The changes were not sent from these local addresses:"),
      failures.completed > 0 ? QStringLiteral("They were sent from the others.") : QStringLiteral("Nothing was sent."),
      lost, failures);
  if (failures.completed == 0) sent.clear();
  return sent;
}

PlanResult PlanRun::Run(const AddressPlan& plan, const PlanRunHooks& hooks) {
  PlanResult result;
  result.verdicts.resize(plan.rows.size());
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < plan.rows.size(); ++i) {
    if (plan.rows[i].Planned()) {
      result.verdicts[i] = Verdict{Verdict::Kind::NotSent, {}};
      pending.push_back(i);
    } else if (plan.rows[i].alreadyAsPlanned) {
      result.verdicts[i] = Verdict{Verdict::Kind::AlreadyAsPlanned, {}};
    } else if (!plan.rows[i].why.isEmpty()) {
      // What could not be planned is not sent, and its row says why.
      result.verdicts[i] = Verdict{Verdict::Kind::NotSent, {plan.rows[i].why}};
    }
  }
  if (!plan.CanApply()) {
    for (const std::size_t i : pending) result.verdicts[i]->details = QStringList{plan.refusal};
    return result;
  }

  // Every planned device's change on the disk before the first leaves.
  result.entries.resize(plan.rows.size());
  {
    std::vector<Change> changes;
    for (const std::size_t i : pending) {
      Change c;
      c.by = by_;
      c.sent = *plan.rows[i].settings;
      c.form = AlterForm::Full;
      c.before = plan.rows[i].device.record;
      if (by_ == SentBy::Undo && i < undoes_.size()) c.undoes = undoes_[i];
      changes.push_back(std::move(c));
    }
    try {
      if (!e_.journal) {
        throw JournalError(
            QStringLiteral("The changes were not sent: there is no journal to record them in.").toStdString());
      }
      std::vector<JournalEntry> recorded = e_.journal->RecordRun(changes);
      for (std::size_t k = 0; k < pending.size() && k < recorded.size(); ++k) {
        result.entries[pending[k]] = std::move(recorded[k]);
      }
    } catch (const JournalError& error) {
      result.notRecorded = QString::fromUtf8(error.what());
      result.troubles << result.notRecorded;
      result.entries.assign(plan.rows.size(), std::nullopt);
      return result;
    }
  }

  // Sent their change in a round whose check Stop cut short, and not heard since.
  std::vector<std::size_t> cutShort;
  LatestAnswers latest;
  // Each recorded change completed with its verdict, all in one write, and the device's latest
  // answer where the verdict says what it still has.
  const auto complete = [&] {
    std::vector<Journal::VerdictOf> verdicts;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
      const std::optional<JournalEntry>& entry = result.entries[i];
      if (!entry || !result.verdicts[i]) continue;
      const Verdict& v = *result.verdicts[i];
      const auto kind = JournalKind(v.kind);
      if (!kind) continue;
      QStringList details = v.details;
      if (v.kind == Verdict::Kind::NotApplied) {
        if (const auto answer = latest.Of(entry->Mac())) details = DifferencesFromSent(*entry, answer->record);
      }
      verdicts.push_back({entry->id, *kind, details});
      rows.push_back(i);
    }
    try {
      const std::vector<JournalVerdict> done = e_.journal->CompleteRun(verdicts);
      for (std::size_t k = 0; k < rows.size() && k < done.size(); ++k) result.entries[rows[k]]->verdict = done[k];
    } catch (const JournalError& error) {
      result.troubles << QString::fromUtf8(error.what());
    }
  };

  std::vector<std::size_t> everSent;
  std::vector<LocalAddress> places;
  QStringList lost;
  PassFailures failures;
  int searches = 0;
  for (int round = 1; round <= kPlanRounds && !pending.empty() && !Stopped(hooks); ++round) {
    const std::vector<std::size_t> sent = Send(plan, pending, round, hooks, result.troubles);
    if (sent.empty()) break;
    result.rounds = round;
    for (const std::size_t i : sent) {
      if (std::find(everSent.begin(), everSent.end(), i) == everSent.end()) everSent.push_back(i);
    }
    for (int s = plan.restartWaitSeconds; s > 0 && !Stopped(hooks); --s) {
      Progress(hooks, QStringLiteral("Restarting: %1 s").arg(s));
      PumpUnlessStopped(e_.waits, 1000, hooks);
    }
    // The check: a search by broadcast from every address, again while a device of this round
    // has not answered.
    e_.endpoint.Close();
    lost = e_.TakeInventory();
    places = BroadcastPlaces(e_.inventory.report);
    // Heard in this round's check: an answer from before this round's change does not count.
    std::unordered_set<MacAddress> heard;
    bool allHeard = false;
    int roundSearches = 0;
    for (int search = 1; search <= kVerifySearches && !Stopped(hooks); ++search) {
      if (search > 1) {
        PumpUnlessStopped(e_.waits, kVerifyGapMs - kSearchWaitMs, hooks);
        if (Stopped(hooks)) break;
      }
      Progress(hooks, QStringLiteral("Searching (%1 of %2)").arg(search).arg(kVerifySearches));
      ++searches;
      ++roundSearches;
      e_.store.ResetReplies();
      failures = BroadcastSearch(e_, places);
      latest.Take(e_.store, heard);
      const bool all = std::all_of(sent.begin(), sent.end(),
                                   [&](std::size_t i) { return heard.contains(plan.rows[i].device.Mac()); });
      if (all) {
        allHeard = true;
        break;
      }
    }
    if (searches == 0) break;
    if (!allHeard && roundSearches < kVerifySearches) {
      // Stop cut this round's check short: what an earlier check heard of a device sent its
      // change again is from before that change.
      for (const std::size_t i : sent) {
        if (!heard.contains(plan.rows[i].device.Mac())) cutShort.push_back(i);
      }
      break;
    }
    pending.clear();
    for (const std::size_t i : everSent) {
      const Verdict v = JudgeRow(plan.rows[i], latest.Of(plan.rows[i].device.Mac()));
      if (v.kind == Verdict::Kind::NotApplied || v.kind == Verdict::Kind::NoAnswer) pending.push_back(i);
    }
  }
  std::sort(everSent.begin(), everSent.end());
  for (const std::size_t i : everSent) result.sent.push_back(plan.rows[i].device.Mac());
  // A planned device never sent its change: Stop came first, or no local address could send.
  const QString unsent = Stopped(hooks) ? QStringLiteral("Stop came before its change went out.")
                                        : QStringLiteral("no local address of this computer could send it.");
  for (std::size_t i = 0; i < plan.rows.size(); ++i) {
    if (plan.rows[i].Planned() && !std::binary_search(everSent.begin(), everSent.end(), i)) {
      result.verdicts[i] = Verdict{Verdict::Kind::NotSent, {unsent}};
    }
  }

  if (searches == 0) {
    // Stopped before any check: nothing is known, and "No answer" would say otherwise.
    for (const std::size_t i : everSent) result.verdicts[i] = Verdict{Verdict::Kind::NotVerified, {}};
    complete();
    return result;
  }

  const std::vector<Neighbour> neighbours = e_.adapters.Neighbours();
  for (const std::size_t i : everSent) {
    const PlanRow& row = plan.rows[i];
    const auto answer = latest.Of(row.device.Mac());
    Verdict v = JudgeRow(row, answer);
    // A planned address another holds leaves two on one address, whatever the device did.
    const Ipv4Address planned = row.settings->address;
    QStringList holders;
    for (const MacAddress other : latest.OthersAt(planned, row.device.Mac())) {
      holders << QStringLiteral("%1 is also held by %2").arg(AddressText(planned), QString::fromLatin1(other.Text()));
    }
    // A neighbour entry says who answers ARP there; when the device itself answers the search
    // from the address, that is the stronger fact.
    const bool thereItself = answer && answer->record.address == planned;
    for (const Neighbour& n : neighbours) {
      if (thereItself || n.ip != planned || !n.mac || *n.mac == row.device.Mac()) continue;
      holders << QStringLiteral("%1 is also held by a host the computer has seen (%2)")
                     .arg(AddressText(planned), QString::fromLatin1(n.mac->ColonText()));
    }
    if (!holders.isEmpty()) v = Verdict{Verdict::Kind::Clash, holders};
    if (std::find(cutShort.begin(), cutShort.end(), i) != cutShort.end()) v = Verdict{Verdict::Kind::NotVerified, {}};
    result.verdicts[i] = v;
  }
  result.checked = latest.Devices(places, e_.inventory.report);
  result.troubles += SearchResult{{}, {}, lost, failures, places}.Troubles();
  complete();
  return result;
}

}  // namespace dorix
