/*
 * Checks the typed settings, warns when the new address is already held, then broadcasts the
 * change and reports the outcome. CheckAlter yields either a plan or a refusal, and only a plan
 * reaches Send. The device is named by the selected MAC, which Send clears unless every attempt
 * failed. The reply is read from the shared reply store, so its result is reset both before the
 * sending and after the reporting.
 */
#include "config/AddressChange.h"

#include "discovery/DeviceTable.h"
#include "form/LocalAddresses.h"
#include "form/Passes.h"
#include "platform/Convert.h"
#include "platform/DeviceText.h"
#include "platform/Errors.h"

namespace dorix {
namespace {

constexpr FieldGroup kAddress = {Field::IP1, Field::IP2, Field::IP3, Field::IP4};
constexpr FieldGroup kMask = {Field::Mask1, Field::Mask2, Field::Mask3, Field::Mask4};
constexpr FieldGroup kGateway = {Field::GW1, Field::GW2, Field::GW3, Field::GW4};

// The checks judge numbers, not texts: "00" is zero like "0", and "300" is no octet. A text
// that is no number passes them and meets the conversion error when the message is built.
std::optional<int> NumberIn(const QString& text) {
  try {
    return ParseInteger(text);
  } catch (const ConversionError&) {
    return std::nullopt;
  }
}

// A text that is no number compares unequal to 0, so it does not count as zero.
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

// Throws on a text that is no number, so the range check must come first but does not replace this
// conversion.
std::array<int, 4> Octets(const FormView& view, const FieldGroup& group) {
  std::array<int, 4> out{};
  std::size_t i = 0;
  for (const Field f : group) out[i++] = ParseInteger(view.Text(f));
  return out;
}

AlterCheck Refuse(const char* message, std::optional<FieldGroup> reset = std::nullopt) {
  return {std::nullopt, {message, reset}};
}

}  // namespace

// Fields are judged in a fixed order and the first problem ends the check. A conversion error
// leaves this function as an exception, before anything is sent.
AlterCheck CheckAlter(const FormView& view, const QString& mac) {
  const auto text = [&](Field f) { return view.Text(f); };
  if (AnyEmptyOrOutOfRange(view, kAddress) ||
      (IsZero(text(Field::IP1)) && IsZero(text(Field::IP2)) && IsZero(text(Field::IP3)) && IsZero(text(Field::IP4))) ||
      IsZero(text(Field::IP1)) || IsZero(text(Field::IP4))) {
    return Refuse(msg::kAddressIllegal, kAddress);
  }
  if (AnyEmptyOrOutOfRange(view, kMask) || IsZero(text(Field::Mask1))) return Refuse(msg::kMaskIllegal, kMask);
  AlterPlan plan;
  if (AnyEmptyOrOutOfRange(view, kGateway)) return Refuse(msg::kGatewayIllegal, kGateway);
  if (IsZero(text(Field::GW1))) {
    // Gateway 0.0.0.0 means "leave it": only address and mask are sent.
    if (!IsZero(text(Field::GW4)) || !IsZero(text(Field::GW2)) || !IsZero(text(Field::GW3))) {
      return Refuse(msg::kGatewayIllegal, kGateway);
    }
    plan.form = AlterForm::Short;
  }

  AlterSettings& s = plan.settings;
  for (std::size_t i = 0; i < s.mac.size(); ++i) {
    // Each byte is two hex digits followed by one separator, so byte i starts at position 3 * i.
    // In 02-00-5E-10-00-2B, byte 5 starts at 15 and "0x2B" gives 43.
    s.mac[i] = ParseInteger(QStringLiteral("0x") + mac.mid(static_cast<qsizetype>(3 * i), 2));
  }
  s.address = Octets(view, kAddress);
  s.mask = Octets(view, kMask);
  s.gateway = Octets(view, kGateway);
  // Every field is converted whatever the form, so a bad port stops a short change too.
  s.softwarePort = ParseInteger(text(Field::SoftwarePort));
  if (s.softwarePort < 0 || s.softwarePort > 65535) return Refuse(msg::kSoftwarePortRange);
  const auto softwareIp = DeviceBytes(text(Field::SoftwareIp));
  if (!softwareIp) return Refuse(msg::kSoftwareIpCharacters);
  // The width is compared with the converted bytes, not with the characters typed.
  if (softwareIp->size() > wire::alter::kSoftwareIpWidth) return Refuse(msg::kSoftwareIpTooLong);
  s.softwareIp = *softwareIp;
  s.terminalId = ParseInteger(text(Field::TerminalId));
  if (s.terminalId < 0 || s.terminalId > 65535) return Refuse(msg::kTerminalIdRange);
  return {plan, {nullptr, std::nullopt}};
}

// Returns a sentence naming the holder, or an empty text when none is found. The address is
// rebuilt from its numbers, so an octet typed as "00" still matches a listed "0".
QString AddressHolder(const FormState& state, const StringGrid& grid, const QString& mac,
                      const std::array<int, 4>& address) {
  const QString text =
      QStringLiteral("%1.%2.%3.%4").arg(address[0]).arg(address[1]).arg(address[2]).arg(address[3]);
  for (const LocalAddress& own : state.report.addresses) {
    if (own.ip == text) return QStringLiteral("%1 is already this computer's address (%2).").arg(text, own.adapter);
  }
  // Row 0 and the last row are not compared: with a RowCount() of 5, rows 1 to 3 are searched.
  for (int row = 1; row <= grid.RowCount() - 2; ++row) {
    // The device's own row does not count, so changing only its mask or gateway raises no
    // question.
    if (grid.Cells(col::kAddress, row) == text && grid.Cells(col::kMac, row) != mac) {
      return QStringLiteral("%1 is already the address of the device in row %2 (MAC %3).")
          .arg(text)
          .arg(row)
          .arg(grid.Cells(col::kMac, row));
    }
  }
  return {};
}

void AddressChange::Alter() {
  const QString mac = c_.state.selectedMac;
  if (mac.isEmpty()) {
    // Also right after a change: the device must be picked again, as its row may be stale.
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kNoDeviceSelected));
    return;
  }
  const AlterCheck check = CheckAlter(c_.view, mac);
  if (!check.plan) {
    c_.dialogs.ShowMessage(QString::fromLatin1(check.refusal.message));
    if (check.refusal.reset) {
      // Only a refusal that names a group resets its four fields; the port, software address and
      // terminal ID stay as typed for correction.
      for (const Field f : *check.refusal.reset) c_.view.SetText(f, QStringLiteral("0"));
    }
    return;
  }
  const QString holder = AddressHolder(c_.state, c_.view.Grid(), mac, check.plan->settings.address);
  // The question is asked only when a holder was found. Declining returns before Send, so the
  // selection is kept and the change can be tried again.
  if (!holder.isEmpty() && !c_.dialogs.Ask(holder + QStringLiteral(" Send the change anyway?"))) return;
  Send(AlterRequest(check.plan->settings, check.plan->form));
}

void AddressChange::Send(const std::vector<std::uint8_t>& message) {
  // Only answers to this change count: the endpoint is closed, so nothing older can arrive
  // once the result is cleared.
  c_.endpoint.SetActive(false);
  store_.SetAlterResult(ReplyStore::kNoAnswer);
  const QStringList lost = TakeInventory(c_);
  const PassFailures passes = RunPasses(c_.state.localIPs, c_.endpoint, c_.waits, kAlterWaitMs,
                                        [&] { c_.endpoint.Broadcast(message, wire::kDiscoveryPort); });
  // One completed pass is enough to count as sent, even if others failed.
  const bool sent = passes.completed > 0;
  // Sent from no address at all: the device stays selected for another try.
  if (sent || passes.Empty()) c_.state.selectedMac.clear();

  const std::uint8_t result = store_.AlterResult();
  // A stored reply decides before the pass counts do. When every pass failed and no reply came,
  // none of these messages is shown and the report at the end tells that nothing was sent.
  if (result == ReplyStore::kRefused) {
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kFailure));
  } else if (result == ReplyStore::kAccepted) {
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kSuccess));
  } else if (sent) {
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kNoAnswer));
  } else if (passes.Empty()) {
    c_.dialogs.ShowMessage(QString::fromLatin1(msg::kNoLocalAddress));
  }
  // Cleared once it has been reported, so that this outcome is not read as the answer to something
  // later.
  store_.SetAlterResult(ReplyStore::kNoAnswer);
  ReportUnusedAddresses(c_.dialogs, QStringLiteral("The change was not sent from these local addresses:"),
                        sent ? QStringLiteral("It was sent from the others.") : QStringLiteral("Nothing was sent."),
                        lost, passes);
}

}  // namespace dorix
