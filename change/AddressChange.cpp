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
  return UnusedAddressesTexts(
      QStringLiteral("The change was not sent from these local addresses:"),
      sent ? QStringLiteral("It was sent from the others.") : QStringLiteral("Nothing was sent."), lost, passes);
}

ChangeResult SendChange(const Engine& e, const AlterPlan& plan) {
  const std::vector<std::uint8_t> message = AlterRequest(plan.settings, plan.form);
  // Only answers to this change count: the endpoint is closed, so nothing older can arrive
  // once the result is cleared.
  e.endpoint.Close();
  e.store.SetAlterResult(ReplyStore::kNoAnswer);
  ChangeResult result;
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
  return result;
}

}  // namespace dorix
