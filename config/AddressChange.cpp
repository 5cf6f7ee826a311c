#include "config/AddressChange.h"

#include <optional>

#include "discovery/Passes.h"
#include "platform/Convert.h"
#include "platform/DeviceText.h"
#include "platform/Errors.h"
#include "protocol/Messages.h"

namespace dorix {
namespace {

constexpr FieldGroup kAddress = {Field::IP1, Field::IP2, Field::IP3, Field::IP4};
constexpr FieldGroup kMask = {Field::Mask1, Field::Mask2, Field::Mask3, Field::Mask4};
constexpr FieldGroup kGateway = {Field::GW1, Field::GW2, Field::GW3, Field::GW4};

// The checks judge numbers, not texts: "00" is zero like "0", and "300" is no octet. A text
// that is no number passes them and meets the conversion error when the message is built.
std::optional<int> NumberIn(const QString& text) {
  try {
    return StrToInt(text);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

bool IsZero(const QString& text) { return NumberIn(text) == 0; }

bool AnyEmptyOrOutOfRange(const FormView& view, const FieldGroup& group) {
  for (const Field f : group) {
    const QString text = view.Text(f);
    if (text.isEmpty()) return true;
    const auto n = NumberIn(text);
    if (n && (*n < 0 || *n > 255)) return true;
  }
  return false;
}

std::array<int, 4> Octets(const FormView& view, const FieldGroup& group) {
  std::array<int, 4> out{};
  std::size_t i = 0;
  for (const Field f : group) out[i++] = StrToInt(view.Text(f));
  return out;
}

}  // namespace

void AddressChange::Refuse(const char* message, const FieldGroup& group) {
  c_.dialogs.ShowMessage(QString::fromLatin1(message));
  for (const Field f : group) c_.view.SetText(f, QStringLiteral("0"));
}

void AddressChange::AlterClick() {
  const QString mac = c_.state.SelectedMac;
  if (mac.isEmpty()) return;

  const auto text = [&](Field f) { return c_.view.Text(f); };
  if (AnyEmptyOrOutOfRange(c_.view, kAddress) ||
      (IsZero(text(Field::IP1)) && IsZero(text(Field::IP2)) && IsZero(text(Field::IP3)) && IsZero(text(Field::IP4))) ||
      IsZero(text(Field::IP1)) || IsZero(text(Field::IP4))) {
    Refuse(msg::kAddressIllegal, kAddress);
    return;
  }
  if (AnyEmptyOrOutOfRange(c_.view, kMask) || IsZero(text(Field::Mask1))) {
    Refuse(msg::kMaskIllegal, kMask);
    return;
  }
  AlterForm form = AlterForm::Full;
  if (AnyEmptyOrOutOfRange(c_.view, kGateway)) {
    Refuse(msg::kGatewayIllegal, kGateway);
    return;
  }
  if (IsZero(text(Field::GW1))) {
    // Gateway 0.0.0.0 means "leave it": only address and mask are sent.
    if (!IsZero(text(Field::GW4)) || !IsZero(text(Field::GW2)) || !IsZero(text(Field::GW3))) {
      Refuse(msg::kGatewayIllegal, kGateway);
      return;
    }
    form = AlterForm::Short;
  }

  AlterSettings s;
  for (std::size_t i = 0; i < s.mac.size(); ++i) {
    s.mac[i] = StrToInt(QStringLiteral("0x") + mac.mid(static_cast<qsizetype>(3 * i), 2));
  }
  s.address = Octets(c_.view, kAddress);
  s.mask = Octets(c_.view, kMask);
  s.gateway = Octets(c_.view, kGateway);
  // Every field is converted whatever the form, so a bad port stops a short change too.
  s.softwarePort = StrToInt(text(Field::Edit6));
  if (s.softwarePort < 0 || s.softwarePort > 65535) {
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kSoftwarePortRange));
    return;
  }
  const auto softwareIp = DeviceBytes(text(Field::SIP1));
  if (!softwareIp) {
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kSoftwareIpCharacters));
    return;
  }
  if (softwareIp->size() > wire::alter::kSoftwareIpWidth) {
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kSoftwareIpTooLong));
    return;
  }
  s.softwareIp = *softwareIp;
  s.terminalId = StrToInt(text(Field::Edit7));
  if (s.terminalId < 0 || s.terminalId > 65535) {
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kTerminalIdRange));
    return;
  }
  const std::vector<std::uint8_t> message = AlterRequest(s, form);

  // Only answers to this change count: the endpoint is closed, so nothing older can arrive
  // once the result is cleared.
  c_.endpoint.SetActive(false);
  c_.store.SetAlterResult(ReplyStore::kNoAnswer);
  RunPasses(c_.state.LocalIPs, c_.endpoint, c_.waits, kAlterWaitMs,
            [&] { c_.endpoint.Broadcast(message, wire::DiscoveryPort); });
  c_.state.SelectedMac.clear();

  const std::uint8_t result = c_.store.AlterResult();
  if (result == ReplyStore::kRefused) {
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kFailure));
  } else if (result == ReplyStore::kAccepted) {
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kSuccess));
  }
  c_.store.SetAlterResult(ReplyStore::kNoAnswer);
}

}  // namespace dorix
