#include "session/AlterRun.h"

#include <algorithm>

#include "commissioning/AddressHolders.h"
#include "commissioning/LinkCheck.h"
#include "devices/Settings.h"
#include "platform/Convert.h"
#include "platform/DeviceText.h"
#include "platform/Errors.h"

namespace dorix {
namespace {

// The checks judge numbers, not texts: "00" is zero like "0", and "300" is no octet. A text
// that is no number passes them and meets the conversion error when the message is built.
bool IsZero(const QString& text) { return ReadInteger(text) == 0; }

bool AnyEmptyOrOutOfRange(const std::array<QString, kOctetFields>& texts) {
  for (const QString& text : texts) {
    if (text.isEmpty()) return true;
    const auto n = ReadInteger(text);
    if (n && (*n < 0 || *n > 255)) return true;
  }
  return false;
}

// The group's four fields, which the checks have kept within 0 to 255 where they are numbers.
Ipv4Address GroupAddress(const std::array<QString, kOctetFields>& texts) {
  Ipv4Octets octets{};
  std::size_t i = 0;
  for (const QString& text : texts) octets[i++] = static_cast<std::uint8_t>(ParseInteger(text));
  return Ipv4Address(octets);
}

bool AllZero(const std::array<QString, 4>& texts) { return std::all_of(texts.begin(), texts.end(), IsZero); }

// A 16-bit field by its setting's reader; a text that is no number at all raises the conversion
// error, as every field of the panel does.
Reading<std::uint16_t> Field16(const QString& text, Reading<std::uint16_t> (*read)(const QString&)) {
  Reading<std::uint16_t> r = read(text);
  if (!r) ParseInteger(text);
  return r;
}

// The mask's four fields, where all are numbers, make a contiguous mask; fields that are no
// numbers meet the conversion error later, in their turn.
bool Contiguous(const std::array<QString, kOctetFields>& texts) {
  Ipv4Octets octets{};
  for (std::size_t i = 0; i < octets.size(); ++i) {
    const auto n = ReadInteger(texts[i]);
    if (!n) return true;
    octets[i] = static_cast<std::uint8_t>(*n);
  }
  return !MaskProblem(Ipv4Address(octets));
}

}  // namespace

AlterPanel AlterPanel::Read(const FormView& view) {
  return {view.OctetTexts(FieldGroup::Address), view.OctetTexts(FieldGroup::Mask), view.OctetTexts(FieldGroup::Gateway),
          view.Text(Field::SoftwareIp),         view.Text(Field::SoftwarePort),    view.Text(Field::TerminalId)};
}

QString AlterRefusal::Text() const {
  switch (reason) {
    case Reason::Address: return QString::fromLatin1(msg::kAddressIllegal);
    case Reason::Mask: return QString::fromLatin1(msg::kMaskIllegal);
    case Reason::Gateway: return QString::fromLatin1(msg::kGatewayIllegal);
    case Reason::SoftwarePort: return QStringLiteral("The Software Port %1.").arg(detail);
    case Reason::SoftwareIp: return QStringLiteral("The Software IP %1.").arg(detail);
    case Reason::TerminalId: return QStringLiteral("The Terminal ID %1.").arg(detail);
  }
  return {};
}

AlterCheck CheckAlter(const AlterPanel& panel, MacAddress mac) {
  using Reason = AlterRefusal::Reason;
  const auto& address = panel.address;
  if (AnyEmptyOrOutOfRange(panel.address) || AllZero(address) || IsZero(address[0]) || IsZero(address[3])) {
    return AlterRefusal{Reason::Address, FieldGroup::Address, {}};
  }
  if (AnyEmptyOrOutOfRange(panel.mask) || IsZero(panel.mask[0]) || !Contiguous(panel.mask)) {
    return AlterRefusal{Reason::Mask, FieldGroup::Mask, {}};
  }
  AlterPlan plan;
  if (AnyEmptyOrOutOfRange(panel.gateway)) return AlterRefusal{Reason::Gateway, FieldGroup::Gateway, {}};
  const auto& gateway = panel.gateway;
  if (IsZero(gateway[0])) {
    // Gateway 0.0.0.0 means "leave it": only address and mask are sent.
    if (!AllZero(gateway)) return AlterRefusal{Reason::Gateway, FieldGroup::Gateway, {}};
    plan.form = AlterForm::Short;
  }

  AlterSettings& s = plan.settings;
  s.mac = mac;
  s.address = GroupAddress(panel.address);
  s.mask = GroupAddress(panel.mask);
  s.gateway = GroupAddress(panel.gateway);
  // Every field is converted whatever the form, so a bad port stops a short change too.
  const auto softwarePort = Field16(panel.softwarePort, ReadSoftwarePort);
  if (!softwarePort) return AlterRefusal{Reason::SoftwarePort, std::nullopt, softwarePort.error};
  s.softwarePort = *softwarePort.value;
  // An empty Software IP is sent as an empty text.
  if (!panel.softwareIp.isEmpty()) {
    const Reading<std::string> softwareIp = ReadSoftwareIp(panel.softwareIp);
    if (!softwareIp) return AlterRefusal{Reason::SoftwareIp, std::nullopt, softwareIp.error};
    s.softwareIp = *softwareIp.value;
  }
  const auto terminalId = Field16(panel.terminalId, ReadTerminalId);
  if (!terminalId) return AlterRefusal{Reason::TerminalId, std::nullopt, terminalId.error};
  s.terminalId = *terminalId.value;
  return plan;
}

void AlterRun::Alter() {
  if (!c_.state.selectedMac) {
    // The panel still shows a MAC only after a change was sent: that device's row is stale and
    // it must be found again.
    const bool afterChange = !c_.view.Text(Field::Mac).isEmpty();
    c_.dialogs.ShowMessage(QString::fromLatin1(afterChange ? msg::kTableBeforeChange : msg::kNoDeviceSelected));
    return;
  }
  const MacAddress mac = *c_.state.selectedMac;
  const AlterCheck check = CheckAlter(AlterPanel::Read(c_.view), mac);
  if (const auto* refusal = std::get_if<AlterRefusal>(&check)) {
    c_.dialogs.ShowMessage(refusal->Text());
    if (refusal->reset) c_.view.SetOctetTexts(*refusal->reset, {"0", "0", "0", "0"});
    return;
  }
  const AlterPlan& plan = std::get<AlterPlan>(check);
  const std::vector<AddressHolder> holders =
      AddressHolders(c_.state.inventory.report, c_.state.devices, c_.adapters.Neighbours());
  QStringList doubts = ChangeDoubts(plan, holders);
  // A new address nobody here is known to hold is asked of the links: a host that never talked to
  // this computer answers there.
  const Device* device = FindDevice(c_.state.devices, mac);
  const bool knownHolder = !HolderSentence(holders, mac, plan.settings.address).isEmpty();
  if (const auto link = knownHolder ? std::nullopt
                                    : CheckNewAddress(c_.probe, mac, device ? device->Address() : Ipv4Address(),
                                                      plan.settings.address, c_.state.devices);
      link && link->kind == LinkCheck::Kind::Taken) {
    if (doubts.isEmpty()) {
      if (!c_.dialogs.Ask(
              QStringLiteral("%1: give it to %2 anyway?").arg(link->Text(), QString::fromLatin1(mac.Text())))) {
        return;
      }
    } else {
      doubts.prepend(link->Text() + u'.');
    }
  }
  if (!doubts.isEmpty()) {
    const QString question = doubts.join(u'\n') + (doubts.size() == 1 ? QStringLiteral(" ") : QStringLiteral("\n\n")) +
                             QStringLiteral("Send the change anyway?");
    if (!c_.dialogs.Ask(question)) return;
  }
  ChangeOrigin origin;
  origin.by = SentBy::Alter;
  if (device) origin.before = device->record;
  const ChangeResult result = SendChange(c_.Engine(), plan, origin);
  if (result.entry && result.sent) {
    // Judged by the next search that hears it; an older change of it is judged no more.
    auto& altered = c_.state.altered;
    altered.erase(std::remove_if(altered.begin(), altered.end(), [&](const JournalEntry& e) { return e.Mac() == mac; }),
                  altered.end());
    altered.push_back(*result.entry);
    c_.state.alterNotes.erase(mac);
  }
  // Sent from no address at all, or not recorded: the device stays selected for another try.
  if (result.sent || (result.passes.Empty() && result.notRecorded.isEmpty())) c_.state.selectedMac.reset();
  if (result.outcome) c_.dialogs.ShowMessage(AlterOutcomeText(*result.outcome));
  for (const QString& trouble : result.Troubles()) c_.dialogs.ShowError(trouble);
}

QStringList JudgeAltered(FormState& state, const DeviceList& heard, DeviceList& shown) {
  QStringList troubles;
  auto& altered = state.altered;
  for (auto e = altered.begin(); e != altered.end();) {
    const Device* device = FindDevice(heard, e->Mac());
    if (!device) {
      ++e;
      continue;
    }
    const QStringList differences = DifferencesFromSent(*e, device->record);
    const JournalVerdict::Kind kind =
        differences.isEmpty() ? JournalVerdict::Kind::AsSent : JournalVerdict::Kind::NotAsSent;
    const QString said = differences.isEmpty()
                             ? QStringLiteral("as sent")
                             : QStringLiteral("not as sent: ") + differences.join(QStringLiteral("; "));
    state.alterNotes[e->Mac()] = QStringLiteral("Alter's change (entry %1): %2").arg(e->id, said);
    try {
      if (!state.journal) throw JournalError("there is no journal");
      state.journal->Complete(e->id, kind, differences);
    } catch (const JournalError& error) {
      troubles << QString::fromUtf8(error.what());
    }
    e = altered.erase(e);
  }
  for (Device& d : shown) {
    const auto note = state.alterNotes.find(d.Mac());
    if (note != state.alterNotes.end()) d.notes.change = note->second;
  }
  return troubles;
}

}  // namespace dorix
