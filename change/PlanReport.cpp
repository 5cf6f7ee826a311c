#include "change/PlanReport.h"

#include <QDateTime>

#include "devices/NetworkRules.h"
#include "platform/DeviceText.h"

namespace dorix {

QString RowResult(const AddressPlan& plan, const PlanResult& result, std::size_t row) {
  // Verdicts and plan rows are matched by index. A result with no verdicts yet falls through to
  // the plan's own reason, and a row past the end gives an empty string.
  if (row < result.verdicts.size() && result.verdicts[row]) return result.verdicts[row]->Text();
  return row < plan.rows.size() ? plan.rows[row].notPlanned : QString();
}

std::vector<QStringList> PlanReportLines(const AddressPlan& plan, const PlanResult& result, const QString& finishedAt) {
  std::vector<QStringList> lines{{QStringLiteral("MAC Address"), QStringLiteral("Model Name"),
                                  QStringLiteral("Old IP Address"), QStringLiteral("New IP Address"),
                                  QStringLiteral("Subnet mask"), QStringLiteral("Gateway"),
                                  QStringLiteral("Terminal ID"), QStringLiteral("Result"), QStringLiteral("Time")}};
  for (std::size_t i = 0; i < plan.rows.size(); ++i) {
    const PlanRow& row = plan.rows[i];
    const auto& s = row.settings;
    lines.push_back({QString::fromLatin1(row.device.Mac().Text()), DeviceText(row.device.record.modelName),
                     AddressText(row.device.Address()), s ? AddressText(s->address) : QString(),
                     s ? AddressText(s->mask) : QString(), s ? AddressText(s->gateway) : QString(),
                     s ? QString::number(s->terminalId) : QString(), RowResult(plan, result, i), finishedAt});
  }
  return lines;
}

QString TimeWithZone() {
  const QDateTime now = QDateTime::currentDateTime();
  // Qt::ISODate writes no offset for a plain local time. Converting to a fixed offset keeps the
  // same instant and makes the text end in one, such as +01:00.
  return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
}

}  // namespace dorix
