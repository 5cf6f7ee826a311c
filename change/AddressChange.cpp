#include "change/AddressChange.h"

#include <algorithm>

#include "commissioning/AddressHolders.h"
#include "commissioning/NetworkRules.h"
#include "interfaces/Passes.h"
#include "platform/Convert.h"
#include "platform/DeviceText.h"
#include "platform/Errors.h"
#include "window/Inventory.h"

namespace dorix {
namespace {

// The checks judge numbers, not texts: "00" is zero like "0", and "300" is no octet. A text
// that is no number passes them and meets the conversion error when the message is built.
std::optional<int> NumberIn(const QString& text) {
  try {
    return ParseInteger(text);
  } catch (const ConversionError&) {
    return std::nullopt;
  }
}

bool IsZero(const QString& text) { return NumberIn(text) == 0; }

bool AnyEmptyOrOutOfRange(const FormView& view, FieldGroup group) {
  for (const QString& text : view.OctetTexts(group)) {
    if (text.isEmpty()) return true;
    const auto n = NumberIn(text);
    if (n && (*n < 0 || *n > 255)) return true;
  }
  return false;
}

std::array<int, 4> Octets(const FormView& view, FieldGroup group) {
  std::array<int, 4> out{};
  std::size_t i = 0;
  for (const QString& text : view.OctetTexts(group)) out[i++] = ParseInteger(text);
  return out;
}

bool AllZero(const std::array<QString, 4>& texts) {
  return std::all_of(texts.begin(), texts.end(), IsZero);
}

// Octets the checks have kept within 0 to 255.
Ipv4Address OctetsAddress(const std::array<int, 4>& o) {
  return Ipv4Address(static_cast<std::uint8_t>(o[0]), static_cast<std::uint8_t>(o[1]), static_cast<std::uint8_t>(o[2]),
                     static_cast<std::uint8_t>(o[3]));
}

AlterCheck Refuse(const char* message, std::optional<FieldGroup> reset = std::nullopt) {
  return {std::nullopt, {message, reset}};
}

}  // namespace

std::array<int, 6> AlterMac(const QString& mac) {
  std::array<int, 6> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = ParseInteger(QStringLiteral("0x") + mac.mid(static_cast<qsizetype>(3 * i), 2));
  }
  return bytes;
}

AlterCheck CheckAlter(const FormView& view, const QString& mac) {
  const auto text = [&](Field f) { return view.Text(f); };
  const auto address = view.OctetTexts(FieldGroup::Address);
  if (AnyEmptyOrOutOfRange(view, FieldGroup::Address) || AllZero(address) || IsZero(address[0]) ||
      IsZero(address[3])) {
    return Refuse(msg::kAddressIllegal, FieldGroup::Address);
  }
  if (AnyEmptyOrOutOfRange(view, FieldGroup::Mask) || IsZero(view.Text(Field::Octet(FieldGroup::Mask, 0)))) {
    return Refuse(msg::kMaskIllegal, FieldGroup::Mask);
  }
  AlterPlan plan;
  if (AnyEmptyOrOutOfRange(view, FieldGroup::Gateway)) return Refuse(msg::kGatewayIllegal, FieldGroup::Gateway);
  const auto gateway = view.OctetTexts(FieldGroup::Gateway);
  if (IsZero(gateway[0])) {
    // Gateway 0.0.0.0 means "leave it": only address and mask are sent.
    if (!AllZero(gateway)) return Refuse(msg::kGatewayIllegal, FieldGroup::Gateway);
    plan.form = AlterForm::Short;
  }

  AlterSettings& s = plan.settings;
  s.mac = AlterMac(mac);
  s.address = Octets(view, FieldGroup::Address);
  s.mask = Octets(view, FieldGroup::Mask);
  s.gateway = Octets(view, FieldGroup::Gateway);
  // Every field is converted whatever the form, so a bad port stops a short change too.
  s.softwarePort = ParseInteger(text(Field::SoftwarePort));
  if (s.softwarePort < 0 || s.softwarePort > 65535) return Refuse(msg::kSoftwarePortRange);
  const auto softwareIp = DeviceBytes(text(Field::SoftwareIp));
  if (!softwareIp) return Refuse(msg::kSoftwareIpCharacters);
  if (softwareIp->size() > wire::alter::kSoftwareIpWidth) return Refuse(msg::kSoftwareIpTooLong);
  s.softwareIp = *softwareIp;
  s.terminalId = ParseInteger(text(Field::TerminalId));
  if (s.terminalId < 0 || s.terminalId > 65535) return Refuse(msg::kTerminalIdRange);
  return {plan, {nullptr, std::nullopt}};
}

void AddressChange::Alter() {
  const QString mac = c_.state.selectedMac;
  if (mac.isEmpty()) {
    // The panel still shows a MAC only after a change was sent: that device's row is stale and
    // it must be found again.
    const bool afterChange = !c_.view.Text(Field::Mac).isEmpty();
    c_.dialogs.ShowMessage(QString::fromLatin1(afterChange ? msg::kTableBeforeChange : msg::kNoDeviceSelected));
    return;
  }
  const AlterCheck check = CheckAlter(c_.view, mac);
  if (!check.plan) {
    c_.dialogs.ShowMessage(QString::fromLatin1(check.refusal.message));
    if (check.refusal.reset) c_.view.SetOctetTexts(*check.refusal.reset, {"0", "0", "0", "0"});
    return;
  }
  const QStringList doubts = Doubts(*check.plan, mac);
  if (!doubts.isEmpty()) {
    const QString question = doubts.join(u'\n') + (doubts.size() == 1 ? QStringLiteral(" ") : QStringLiteral("\n\n")) +
                             QStringLiteral("Send the change anyway?");
    if (!c_.dialogs.Ask(question)) return;
  }
  Send(AlterRequest(check.plan->settings, check.plan->form));
}

QStringList AddressChange::Doubts(const AlterPlan& plan, const QString& mac) {
  const auto address = OctetsAddress(plan.settings.address);
  QStringList doubts;
  const QString holder =
      HolderSentence(AddressHolders(c_.state, c_.view.Grid(), c_.adapters.Neighbours()), mac, address);
  if (!holder.isEmpty()) doubts << holder;
  // The same words as the table's marks: what it would say of the device once changed.
  if (const auto impossible = NoDeviceAddressProblem(address)) doubts << *impossible;
  const Ipv4Address gateway = plan.form == AlterForm::Full ? OctetsAddress(plan.settings.gateway) : Ipv4Address();
  doubts += SettingsProblems(address, OctetsAddress(plan.settings.mask), gateway);
  return doubts;
}

void AddressChange::Send(const std::vector<std::uint8_t>& message) {
  // Only answers to this change count: the endpoint is closed, so nothing older can arrive
  // once the result is cleared.
  c_.endpoint.Close();
  store_.SetAlterResult(ReplyStore::kNoAnswer);
  const QStringList lost = TakeInventory(c_);
  // The change goes by broadcast: an interface that cannot broadcast is left out.
  const PassFailures passes = RunPasses(BroadcastPlaces(c_.state.report), c_.endpoint, c_.waits, {{0}, kAlterWaitMs},
                                        [&](PassPlaces& from) {
                                          from.Each([&](const LocalAddress&, std::size_t place) {
                                            c_.endpoint.BroadcastFrom(place, message, wire::kDiscoveryPort);
                                          });
                                        });
  const bool sent = passes.completed > 0;
  // Sent from no address at all: the device stays selected for another try.
  if (sent || passes.Empty()) c_.state.selectedMac.clear();

  const std::uint8_t result = store_.AlterResult();
  if (result == ReplyStore::kRefused) {
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kFailure));
  } else if (result == ReplyStore::kAccepted) {
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kSuccess));
  } else if (sent) {
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kNoAnswer));
  } else if (passes.Empty()) {
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kNoLocalAddress));
  }
  store_.SetAlterResult(ReplyStore::kNoAnswer);
  ReportUnusedAddresses(c_.dialogs, QStringLiteral("The change was not sent from these local addresses:"),
                        sent ? QStringLiteral("It was sent from the others.") : QStringLiteral("Nothing was sent."),
                        lost, passes);
}

}  // namespace dorix
