#include "change/AddressChange.h"

#include <algorithm>

#include "commissioning/AddressHolders.h"
#include "devices/NetworkRules.h"
#include "interfaces/Passes.h"
#include "platform/Convert.h"
#include "platform/DeviceText.h"
#include "platform/Errors.h"
#include "session/Inventory.h"

namespace dorix {
namespace {

// The checks judge numbers, not texts: "00" is zero like "0", and "300" is no octet. A text
// that is no number passes them and meets the conversion error when the message is built.
bool IsZero(const QString& text) { return ReadInteger(text) == 0; }

bool AnyEmptyOrOutOfRange(const FormView& view, FieldGroup group) {
  for (const QString& text : view.OctetTexts(group)) {
    if (text.isEmpty()) return true;
    const auto n = ReadInteger(text);
    if (n && (*n < 0 || *n > 255)) return true;
  }
  return false;
}

// The group's four fields, which the checks have kept within 0 to 255 where they are numbers.
Ipv4Address GroupAddress(const FormView& view, FieldGroup group) {
  Ipv4Octets octets{};
  std::size_t i = 0;
  for (const QString& text : view.OctetTexts(group)) octets[i++] = static_cast<std::uint8_t>(ParseInteger(text));
  return Ipv4Address(octets);
}

bool AllZero(const std::array<QString, 4>& texts) { return std::all_of(texts.begin(), texts.end(), IsZero); }

// A 16-bit field: a number from 0 to 65535, or the refusal.
std::optional<std::uint16_t> Field16(const QString& text) {
  const int n = ParseInteger(text);
  if (n < 0 || n > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(n);
}

}  // namespace

QString AlterRefusal::Text() const {
  switch (reason) {
    case Reason::Address: return QString::fromLatin1(msg::kAddressIllegal);
    case Reason::Mask: return QString::fromLatin1(msg::kMaskIllegal);
    case Reason::Gateway: return QString::fromLatin1(msg::kGatewayIllegal);
    case Reason::SoftwarePort: return QString::fromLatin1(msg::kSoftwarePortRange);
    case Reason::SoftwareIpCharacters: return QString::fromLatin1(msg::kSoftwareIpCharacters);
    case Reason::SoftwareIpTooLong: return QString::fromLatin1(msg::kSoftwareIpTooLong);
    case Reason::TerminalId: return QString::fromLatin1(msg::kTerminalIdRange);
  }
  return {};
}

QString AlterOutcomeText(AlterOutcome outcome) {
  switch (outcome) {
    case AlterOutcome::Accepted: return QString::fromLatin1(msg::kSuccess);
    case AlterOutcome::Refused: return QString::fromLatin1(msg::kFailure);
    case AlterOutcome::NoAnswer: return QString::fromLatin1(msg::kNoAnswer);
    case AlterOutcome::NotSent: return QString::fromLatin1(msg::kNoLocalAddress);
  }
  return {};
}

AlterCheck CheckAlter(const FormView& view, MacAddress mac) {
  using Reason = AlterRefusal::Reason;
  const auto address = view.OctetTexts(FieldGroup::Address);
  if (AnyEmptyOrOutOfRange(view, FieldGroup::Address) || AllZero(address) || IsZero(address[0]) || IsZero(address[3])) {
    return AlterRefusal{Reason::Address, FieldGroup::Address};
  }
  if (AnyEmptyOrOutOfRange(view, FieldGroup::Mask) || IsZero(view.Text(Field::Octet(FieldGroup::Mask, 0)))) {
    return AlterRefusal{Reason::Mask, FieldGroup::Mask};
  }
  AlterPlan plan;
  if (AnyEmptyOrOutOfRange(view, FieldGroup::Gateway)) return AlterRefusal{Reason::Gateway, FieldGroup::Gateway};
  const auto gateway = view.OctetTexts(FieldGroup::Gateway);
  if (IsZero(gateway[0])) {
    // Gateway 0.0.0.0 means "leave it": only address and mask are sent.
    if (!AllZero(gateway)) return AlterRefusal{Reason::Gateway, FieldGroup::Gateway};
    plan.form = AlterForm::Short;
  }

  AlterSettings& s = plan.settings;
  s.mac = mac;
  s.address = GroupAddress(view, FieldGroup::Address);
  s.mask = GroupAddress(view, FieldGroup::Mask);
  s.gateway = GroupAddress(view, FieldGroup::Gateway);
  // Every field is converted whatever the form, so a bad port stops a short change too.
  const auto softwarePort = Field16(view.Text(Field::SoftwarePort));
  if (!softwarePort) return AlterRefusal{Reason::SoftwarePort, std::nullopt};
  s.softwarePort = *softwarePort;
  const auto softwareIp = DeviceBytes(view.Text(Field::SoftwareIp));
  if (!softwareIp) return AlterRefusal{Reason::SoftwareIpCharacters, std::nullopt};
  if (softwareIp->size() > wire::alter::kSoftwareIpWidth) return AlterRefusal{Reason::SoftwareIpTooLong, std::nullopt};
  s.softwareIp = *softwareIp;
  const auto terminalId = Field16(view.Text(Field::TerminalId));
  if (!terminalId) return AlterRefusal{Reason::TerminalId, std::nullopt};
  s.terminalId = *terminalId;
  return plan;
}

void AddressChange::Alter() {
  if (!c_.state.selectedMac) {
    // The panel still shows a MAC only after a change was sent: that device's row is stale and
    // it must be found again.
    const bool afterChange = !c_.view.Text(Field::Mac).isEmpty();
    c_.dialogs.ShowMessage(QString::fromLatin1(afterChange ? msg::kTableBeforeChange : msg::kNoDeviceSelected));
    return;
  }
  const MacAddress mac = *c_.state.selectedMac;
  const AlterCheck check = CheckAlter(c_.view, mac);
  if (const auto* refusal = std::get_if<AlterRefusal>(&check)) {
    c_.dialogs.ShowMessage(refusal->Text());
    if (refusal->reset) c_.view.SetOctetTexts(*refusal->reset, {"0", "0", "0", "0"});
    return;
  }
  const AlterPlan& plan = std::get<AlterPlan>(check);
  const QStringList doubts = Doubts(plan, mac);
  if (!doubts.isEmpty()) {
    const QString question = doubts.join(u'\n') + (doubts.size() == 1 ? QStringLiteral(" ") : QStringLiteral("\n\n")) +
                             QStringLiteral("Send the change anyway?");
    if (!c_.dialogs.Ask(question)) return;
  }
  Send(AlterRequest(plan.settings, plan.form));
}

QStringList AddressChange::Doubts(const AlterPlan& plan, MacAddress mac) {
  const Ipv4Address address = plan.settings.address;
  QStringList doubts;
  // A change names the device by its MAC: one that no device has may be taken by every device.
  if (mac.IsBroadcast() || mac.IsZero()) {
    doubts << QStringLiteral(
                  "This device reports the MAC %1, which no device has: a change named so could reach "
                  "every device.")
                  .arg(QString::fromLatin1(mac.Text()));
  }
  const QString holder =
      HolderSentence(AddressHolders(c_.state.report, c_.state.devices, c_.adapters.Neighbours()), mac, address);
  if (!holder.isEmpty()) doubts << holder;
  // The same words as the table's marks: what it would say of the device once changed.
  if (const auto impossible = NoDeviceAddressProblem(address)) doubts << *impossible;
  const Ipv4Address gateway = plan.form == AlterForm::Full ? plan.settings.gateway : Ipv4Address();
  doubts += SettingsProblems(address, plan.settings.mask, gateway);
  return doubts;
}

void AddressChange::Send(const std::vector<std::uint8_t>& message) {
  // Only answers to this change count: the endpoint is closed, so nothing older can arrive
  // once the result is cleared.
  c_.endpoint.Close();
  store_.SetAlterResult(ReplyStore::kNoAnswer);
  const QStringList lost = TakeInventory(c_);
  // The change goes by broadcast: an interface that cannot broadcast is left out.
  const PassFailures passes =
      RunPasses(BroadcastPlaces(c_.state.report), c_.endpoint, c_.waits, {{0}, kAlterWaitMs}, [&](PassPlaces& from) {
        from.Each([&](const LocalAddress&, std::size_t place) {
          c_.endpoint.BroadcastFrom(place, message, wire::kDiscoveryPort);
        });
      });
  const bool sent = passes.completed > 0;
  // Sent from no address at all: the device stays selected for another try.
  if (sent || passes.Empty()) c_.state.selectedMac.reset();

  std::optional<AlterOutcome> outcome;
  const std::uint8_t result = store_.AlterResult();
  if (result == ReplyStore::kRefused) {
    outcome = AlterOutcome::Refused;
  } else if (result == ReplyStore::kAccepted) {
    outcome = AlterOutcome::Accepted;
  } else if (sent) {
    outcome = AlterOutcome::NoAnswer;
  } else if (passes.Empty()) {
    outcome = AlterOutcome::NotSent;
  }
  // Otherwise every address failed, and the box below says why.
  if (outcome) c_.dialogs.ShowMessage(AlterOutcomeText(*outcome));
  store_.SetAlterResult(ReplyStore::kNoAnswer);
  ReportUnusedAddresses(c_.dialogs, QStringLiteral("The change was not sent from these local addresses:"),
                        sent ? QStringLiteral("It was sent from the others.") : QStringLiteral("Nothing was sent."),
                        lost, passes);
}

}  // namespace dorix
