/*
 * Gives journal values their readable wording, and derives settings from an entry: those the
 * device had before, those it was sent, and where a later answer departs from them.
 * DifferencesFromSent builds on SettingsSent, which drops the settings a short change does not
 * carry, so the comparison starts from what really went out. The entry itself is not altered.
 */
#include "journal/JournalEntry.h"

#include <QSysInfo>

#include "platform/Account.h"

namespace dorix {

QString SentByText(SentBy by) {
  switch (by) {
    case SentBy::Alter: return QStringLiteral("Alter");
    case SentBy::Assign: return QStringLiteral("Assign addresses");
    case SentBy::SitePlan: return QStringLiteral("Apply plan");
    case SentBy::ConsoleSet: return QStringLiteral("dorix set");
    case SentBy::ConsoleApply: return QStringLiteral("dorix apply");
    case SentBy::Undo: return QStringLiteral("Undo");
  }
  return {};
}

Recorder ThisComputer(const QString& version) { return {QSysInfo::machineHostName(), AccountName(), version}; }

QString JournalAnswer::Text() const {
  switch (kind) {
    case Kind::Accepted: return QStringLiteral("Accepted");
    case Kind::Refused: return QStringLiteral("Refused");
    case Kind::NoAnswer: return QStringLiteral("No answer");
  }
  return {};
}

QString JournalVerdict::Text() const {
  QString text;
  switch (kind) {
    case Kind::Confirmed: text = QStringLiteral("Confirmed"); break;
    case Kind::NotApplied: text = QStringLiteral("Not applied"); break;
    case Kind::Different: text = QStringLiteral("Different"); break;
    case Kind::AnsweredTwice: text = QStringLiteral("Answered twice"); break;
    case Kind::Clash: text = QStringLiteral("Clash"); break;
    case Kind::NoAnswer: text = QStringLiteral("No answer"); break;
    case Kind::NotVerified: text = QStringLiteral("Not verified"); break;
    case Kind::NotSent: text = QStringLiteral("Not sent"); break;
    case Kind::AsSent: text = QStringLiteral("As sent"); break;
    case Kind::NotAsSent: text = QStringLiteral("Not as sent"); break;
  }
  if (!details.isEmpty()) text += QStringLiteral(": ") + details.join(QStringLiteral("; "));
  return text;
}

std::optional<AlterSettings> SettingsBefore(const JournalEntry& entry) {
  // Without the earlier record there is nothing to go back to. That record's model and web port
  // are left behind, as a change does not send them.
  if (!entry.change.before) return std::nullopt;
  const DeviceRecord& r = *entry.change.before;
  return AlterSettings{entry.Mac(), r.address, r.mask, r.gateway, r.softwarePort, r.softwareIp, r.terminalId};
}

PlannedSettings SettingsSent(const JournalEntry& entry) {
  PlannedSettings sent = SettingsOf(entry.change.sent);
  if (entry.change.form == AlterForm::Short) {
    // The short form carries address and mask only: the device keeps the rest.
    sent.gateway.reset();
    sent.softwareIp.reset();
    sent.softwarePort.reset();
    sent.terminalId.reset();
  }
  return sent;
}

QStringList DifferencesFromSent(const JournalEntry& entry, const DeviceRecord& answer) {
  const PlannedSettings before = entry.change.before ? SettingsOf(*entry.change.before) : PlannedSettings{};
  QStringList texts;
  for (const SettingDifference& d : CompareSettings(SettingsSent(entry), SettingsOf(answer))) {
    if (entry.change.before && d.is == SettingText(before, d.setting)) {
      texts << QStringLiteral("%1 still %2").arg(SettingName(d.setting), d.is);
    } else {
      texts << DifferenceTexts({d}, QStringLiteral("sent"));
    }
  }
  return texts;
}

}  // namespace dorix
