#include "change/AddressChange.h"

#include "devices/NetworkRules.h"

namespace dorix {

QString AlterOutcomeText(AlterOutcome outcome) {
  switch (outcome) {
    case AlterOutcome::Accepted: return QString::fromLatin1(msg::kSuccess);
    case AlterOutcome::Refused: return QString::fromLatin1(msg::kFailure);
    case AlterOutcome::NoAnswer: return QString::fromLatin1(msg::kNoAnswer);
    case AlterOutcome::NotSent: return QString::fromLatin1(msg::kNoLocalAddress);
  }
  return {};
}

QStringList ChangeDoubts(const AlterPlan& plan, const std::vector<AddressHolder>& holders) {
  const MacAddress mac = plan.settings.mac;
  const Ipv4Address address = plan.settings.address;
  QStringList doubts;
  // A change names the device by its MAC: one that no device has may be taken by every device.
  if (const auto noDevices = NoDeviceMacProblem(mac)) doubts << *noDevices;
  const QString holder = HolderSentence(holders, mac, address);
  if (!holder.isEmpty()) doubts << holder;
  // The same words as the table's marks: what it would say of the device once changed.
  if (const auto impossible = NoDeviceAddressProblem(address)) doubts << *impossible;
  const Ipv4Address gateway = plan.form == AlterForm::Full ? plan.settings.gateway : Ipv4Address();
  doubts += SettingsProblems(address, plan.settings.mask, gateway);
  return doubts;
}

QStringList ChangeResult::Troubles() const {
  if (!notRecorded.isEmpty()) return QStringList{notRecorded} + unrecorded;
  return UnusedAddressesTexts(
             QStringLiteral("The change was not sent from these local addresses:"),
             sent ? QStringLiteral("It was sent from the others.") : QStringLiteral("Nothing was sent."), lost,
             passes) +
         unrecorded;
}

ChangeResult SendChange(const Engine& e, const AlterPlan& plan, const ChangeOrigin& origin) {
  ChangeResult result;
  // On the disk before it leaves: what cannot be recorded is not sent.
  Change change;
  change.by = origin.by;
  change.sent = plan.settings;
  change.form = plan.form;
  change.before = origin.before;
  change.undoes = origin.undoes;
  try {
    if (!e.journal) {
      throw JournalError(QStringLiteral("The change to %1 was not sent: there is no journal to record it in.")
                             .arg(QString::fromLatin1(plan.settings.mac.Text()))
                             .toStdString());
    }
    result.entry = e.journal->RecordRun({change}).front();
  } catch (const JournalError& error) {
    result.notRecorded = QString::fromUtf8(error.what());
    return result;
  }
  const std::vector<std::uint8_t> message = AlterRequest(plan.settings, plan.form);
  // Only answers to this change count: the endpoint is closed, so nothing older can arrive
  // once the result is cleared.
  e.endpoint.Close();
  e.store.SetAlterResult(ReplyStore::kNoAnswer);
  result.lost = e.TakeInventory();
  // The change goes by broadcast: an interface that cannot broadcast is left out.
  result.passes =
      RunPasses(BroadcastPlaces(e.inventory.report), e.endpoint, e.waits, {{0}, kAlterWaitMs}, [&](PassPlaces& from) {
        from.Each([&](const LocalAddress&, std::size_t place) {
          e.endpoint.BroadcastFrom(place, message, wire::kDiscoveryPort);
        });
      });
  result.sent = result.passes.completed > 0;
  const std::uint8_t answer = e.store.AlterResult();
  if (answer == ReplyStore::kRefused) {
    result.outcome = AlterOutcome::Refused;
  } else if (answer == ReplyStore::kAccepted) {
    result.outcome = AlterOutcome::Accepted;
  } else if (result.sent) {
    result.outcome = AlterOutcome::NoAnswer;
  } else if (result.passes.Empty()) {
    result.outcome = AlterOutcome::NotSent;
  }
  // Otherwise every address failed, and the troubles say why.
  e.store.SetAlterResult(ReplyStore::kNoAnswer);
  try {
    if (!result.sent) {
      result.entry->verdict = e.journal->Complete(result.entry->id, JournalVerdict::Kind::NotSent, {});
    } else {
      // The answer at once; the verdict waits for a later search that hears the device.
      const JournalAnswer::Kind kind = result.outcome == AlterOutcome::Accepted  ? JournalAnswer::Kind::Accepted
                                       : result.outcome == AlterOutcome::Refused ? JournalAnswer::Kind::Refused
                                                                                 : JournalAnswer::Kind::NoAnswer;
      result.entry->answer = e.journal->Answer(result.entry->id, kind);
    }
  } catch (const JournalError& error) {
    result.unrecorded << QString::fromUtf8(error.what());
  }
  return result;
}

}  // namespace dorix
