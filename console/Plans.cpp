#include "console/Plans.h"

#include "console/Output.h"
#include "console/Session.h"

namespace dorix::console {

Matched Match(const std::vector<ImportedDevice>& plan, const DeviceList& found) {
  Matched m;
  for (const ImportedDevice& d : plan) {
    if (const Device* device = FindDevice(found, d.mac)) {
      m.devices.emplace_back(*device, d.planned);
      m.labels.push_back(d.label);
    } else {
      m.notFound.push_back(&d);
    }
  }
  return m;
}

QString NotFoundText(const std::vector<const ImportedDevice*>& notFound) {
  QString text;
  for (const ImportedDevice* d : notFound) {
    text += TerminalText(
                QStringLiteral("%1%2: No answer to the search: not sent.")
                    .arg(QString::fromLatin1(d->mac.Text()), d->label.isEmpty() ? QString() : " (" + d->label + ")")) +
            u'\n';
  }
  return text;
}

bool Doubted(const AddressPlan& plan, bool yes, ConsoleIo& io) {
  const QStringList doubts = plan.Doubts();
  if (doubts.isEmpty() || yes) return false;
  Write(io.out, TerminalLines(doubts.join(u'\n')) +
                    QStringLiteral("\nNothing was sent: give --yes to send it all the same.\n"));
  return true;
}

bool AllConfirmed(const PlanResult& result, std::size_t rows) {
  if (result.verdicts.size() != rows) return false;
  return std::all_of(result.verdicts.begin(), result.verdicts.end(), [](const auto& v) {
    return v && (v->kind == Verdict::Kind::Confirmed || v->kind == Verdict::Kind::AlreadyAsPlanned);
  });
}

bool EveryRowPlanned(const AddressPlan& plan) {
  return std::all_of(plan.rows.begin(), plan.rows.end(),
                     [](const PlanRow& r) { return r.Planned() || r.alreadyAsPlanned; });
}

}  // namespace dorix::console
