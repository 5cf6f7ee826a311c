#include "change/Undo.h"

#include <algorithm>
#include <map>

#include "commissioning/LinkCheck.h"
#include "devices/DeviceFields.h"
#include "protocol/Ipv4.h"

namespace dorix {
namespace {

QString Heading(Setting setting) { return QLatin1String(FieldOf(FieldOf(setting)).heading); }

// "IP Address 10.77.1.40 → 10.77.1.21, Gateway ...": what the device is given back.
QString GiveBackText(const DeviceRecord& now, const AlterSettings& before) {
  const PlannedSettings from = SettingsOf(now);
  const PlannedSettings to = SettingsOf(before);
  QStringList parts;
  for (const Setting s : kSettings) {
    const QString a = SettingText(from, s);
    const QString b = SettingText(to, s);
    if (a != b) parts << QStringLiteral("%1 %2 → %3").arg(Heading(s), a, b);
  }
  return parts.join(QStringLiteral(", "));
}

bool NeverLeft(const JournalEntry& e) { return e.verdict && e.verdict->kind == JournalVerdict::Kind::NotSent; }

}  // namespace

std::vector<const JournalEntry*> LastRun(const History& history) {
  std::vector<const JournalEntry*> run;
  if (history.entries.empty()) return run;
  const QString& id = history.entries.front().change.run;
  for (const JournalEntry& e : history.entries) {
    if (e.change.run == id && e.journal == history.entries.front().journal) run.push_back(&e);
  }
  return run;
}

std::vector<std::size_t> UndoPlan::ToConfirm() const {
  std::vector<std::size_t> asked;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].state == UndoRow::State::ChangedSince) asked.push_back(i);
  }
  return asked;
}

UndoPlan PlanUndo(const std::vector<const JournalEntry*>& chosen, const DeviceList& found,
                  const std::vector<AddressHolder>& holders, AddressProbe& probe, int restartWaitSeconds) {
  UndoPlan undo;
  undo.restartWaitSeconds = restartWaitSeconds;
  // One row per device, in the order its newest entry was chosen; its entries oldest first.
  std::vector<MacAddress> order;
  std::map<MacAddress, std::vector<const JournalEntry*>> byMac;
  for (const JournalEntry* e : chosen) {
    auto& entries = byMac[e->Mac()];
    if (entries.empty()) order.push_back(e->Mac());
    if (std::none_of(entries.begin(), entries.end(), [&](const JournalEntry* x) { return x->id == e->id; })) {
      entries.push_back(e);
    }
  }
  for (const MacAddress mac : order) {
    std::vector<const JournalEntry*> entries = byMac[mac];
    // Those that never left change nothing: the device is given back what it had before the
    // oldest change that did.
    std::vector<const JournalEntry*> left;
    for (const JournalEntry* e : entries) {
      if (!NeverLeft(*e)) left.push_back(e);
    }
    std::sort(left.begin(), left.end(), [](const JournalEntry* a, const JournalEntry* b) { return a->time < b->time; });
    UndoRow row;
    if (left.empty()) {
      row.entry = row.newest = *entries.front();
      row.state = UndoRow::State::NotSent;
      row.why = QStringLiteral("Not sent: nothing to undo");
      undo.rows.push_back(std::move(row));
      continue;
    }
    row.entry = *left.front();
    row.newest = *left.back();
    for (auto it = left.rbegin(); it + 1 != left.rend(); ++it) row.alsoUndoes << (*it)->id;
    if (const Device* d = FindDevice(found, mac)) row.device = *d;
    row.settings = SettingsBefore(row.entry);
    if (!row.settings) {
      row.state = UndoRow::State::BeforeUnknown;
      row.why = QStringLiteral("What it had before is not on record: nothing to give back");
    } else if (!row.device) {
      row.state = UndoRow::State::NotFound;
      row.why = QStringLiteral("Not heard by the search: nothing was sent");
    } else if (SettingsOf(row.device->record) == SettingsOf(*row.settings)) {
      row.state = UndoRow::State::AlreadyAsBefore;
      row.why = QStringLiteral("Already as before: nothing is sent");
    } else if (const QStringList since = DifferencesFromSent(row.newest, row.device->record); !since.isEmpty()) {
      row.state = UndoRow::State::ChangedSince;
      row.why = QStringLiteral("Changed since: ") + since.join(QStringLiteral(", "));
    } else {
      row.why = GiveBackText(row.device->record, *row.settings);
    }
    if (row.Sendable() && row.settings->address != row.device->Address()) {
      const QString held = HolderSentence(holders, mac, row.settings->address);
      if (!held.isEmpty()) {
        row.state = UndoRow::State::AddressHeld;
        row.why = held.chopped(held.endsWith(u'.') ? 1 : 0) + QStringLiteral(": not given back");
      }
    }
    undo.rows.push_back(std::move(row));
  }
  // The old addresses asked of the links at once: one another host answers for is not given back.
  AddressPlan asked = UndoAddressPlan(undo, [&] {
    std::set<MacAddress> all;
    for (const UndoRow& r : undo.rows) all.insert(r.entry.Mac());
    return all;
  }());
  CheckPlanAddresses(probe, asked, found);
  for (std::size_t i = 0; i < undo.rows.size(); ++i) {
    UndoRow& row = undo.rows[i];
    if (!row.Sendable()) continue;
    if (!asked.rows[i].Planned()) {
      row.state = UndoRow::State::AddressHeld;
      // "Not planned: 10.77.1.77 is answered by another host, 52:54:00:12:34:56."
      QString held = asked.rows[i].notPlanned;
      if (held.startsWith(QLatin1String("Not planned: "))) held = held.mid(13);
      if (held.endsWith(u'.')) held.chop(1);
      row.why = held + QStringLiteral(": not given back");
    } else if (!asked.rows[i].note.isEmpty()) {
      row.why += QStringLiteral(" (") + asked.rows[i].note + u')';
    }
  }
  return undo;
}

AddressPlan UndoAddressPlan(const UndoPlan& undo, const std::set<MacAddress>& confirmed) {
  AddressPlan plan;
  plan.restartWaitSeconds = undo.restartWaitSeconds;
  for (const UndoRow& r : undo.rows) {
    PlanRow row;
    if (r.device) {
      row.device = *r.device;
    } else {
      row.device.record.mac = r.entry.Mac();
    }
    const bool send = r.state == UndoRow::State::Ready ||
                      (r.state == UndoRow::State::ChangedSince && confirmed.contains(r.entry.Mac()));
    if (send) {
      row.settings = r.settings;
    } else {
      row.notPlanned = r.state == UndoRow::State::ChangedSince ? QStringLiteral("Changed since: not undone") : r.why;
      row.alreadyAsPlanned = r.state == UndoRow::State::AlreadyAsBefore;
    }
    plan.rows.push_back(std::move(row));
  }
  return plan;
}

std::vector<QString> UndoneEntries(const UndoPlan& undo) {
  std::vector<QString> ids;
  for (const UndoRow& r : undo.rows) ids.push_back(r.entry.id);
  return ids;
}

}  // namespace dorix
