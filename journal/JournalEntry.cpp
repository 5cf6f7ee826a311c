#include "journal/JournalEntry.h"

#include <QSysInfo>

#include "platform/DeviceText.h"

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

Recorder ThisComputer(const QString& version) {
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");  // Windows
  if (user.isEmpty()) user = qEnvironmentVariable("LOGNAME");
  return {QSysInfo::machineHostName(), user, version};
}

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
  }
  if (!details.isEmpty()) text += QStringLiteral(": ") + details.join(QStringLiteral("; "));
  return text;
}

std::optional<AlterSettings> SettingsBefore(const JournalEntry& entry) {
  if (!entry.change.before) return std::nullopt;
  const DeviceRecord& r = *entry.change.before;
  return AlterSettings{entry.Mac(), r.address, r.mask, r.gateway, r.softwarePort, r.softwareIp, r.terminalId};
}

QStringList DifferencesFromSent(const JournalEntry& entry, const DeviceRecord& answer) {
  const AlterSettings& sent = entry.change.sent;
  const std::optional<DeviceRecord>& before = entry.change.before;
  QStringList differences;
  const auto compare = [&](const char* what, const auto& value, const auto& wanted, const auto& had, const auto& text) {
    if (value == wanted) return;
    differences << (before && value == had
                        ? QStringLiteral("%1 still %2").arg(QLatin1String(what), text(value))
                        : QStringLiteral("%1 %2 (sent %3)").arg(QLatin1String(what), text(value), text(wanted)));
  };
  const auto address = [](Ipv4Address a) { return QString::fromLatin1(a.Text()); };
  const auto number = [](std::uint16_t n) { return QString::number(n); };
  const auto device = [](const std::string& bytes) { return DeviceText(bytes); };
  const DeviceRecord had = before.value_or(DeviceRecord{});
  compare("address", answer.address, sent.address, had.address, address);
  compare("mask", answer.mask, sent.mask, had.mask, address);
  if (entry.change.form == AlterForm::Full) {
    compare("gateway", answer.gateway, sent.gateway, had.gateway, address);
    compare("software IP", answer.softwareIp, sent.softwareIp, had.softwareIp, device);
    compare("software port", answer.softwarePort, sent.softwarePort, had.softwarePort, number);
    compare("terminal ID", answer.terminalId, sent.terminalId, had.terminalId, number);
  }
  return differences;
}

}  // namespace dorix
