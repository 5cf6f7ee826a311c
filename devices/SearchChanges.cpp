#include "devices/SearchChanges.h"

#include <unordered_map>

#include "devices/NetworkRules.h"
#include "devices/Settings.h"
#include "platform/DeviceText.h"

namespace dorix {
namespace {

QString Mac(MacAddress mac) { return QString::fromLatin1(mac.Text()); }

}  // namespace

std::vector<Setting> DifferentSettings(const DeviceRecord& was, const DeviceRecord& now) {
  std::vector<Setting> out;
  for (const SettingDifference& d : CompareSettings(SettingsOf(was), SettingsOf(now))) out.push_back(d.setting);
  return out;
}

// The settings a change carries, other than the address: what differs, in the table's words.
QStringList SettingsDifferences(const DeviceRecord& was, const DeviceRecord& now) {
  PlannedSettings before = SettingsOf(was);
  before.address.reset();  // a device at another address has moved: said on its own
  return DifferenceTexts(CompareSettings(before, SettingsOf(now)), QStringLiteral("was"));
}

QString SearchChanges::Summary() const {
  QStringList parts;
  if (!appeared.empty()) parts << QStringLiteral("%1 new").arg(appeared.size());
  if (!gone.empty()) parts << QStringLiteral("%1 gone").arg(gone.size());
  if (!moved.empty()) parts << QStringLiteral("%1 moved").arg(moved.size());
  if (!changed.empty()) parts << QStringLiteral("%1 changed").arg(changed.size());
  return QStringLiteral("Since the last search: ") +
         (parts.isEmpty() ? QStringLiteral("no change") : parts.join(QStringLiteral(", ")));
}

QStringList SearchChanges::Details() const {
  QStringList lines;
  for (const MacAddress mac : appeared) lines << QStringLiteral("New: %1").arg(Mac(mac));
  for (const Device& d : gone) {
    lines << QStringLiteral("Gone: %1 (%2), last at %3")
                 .arg(Mac(d.Mac()), DeviceText(d.record.modelName), AddressText(d.Address()));
  }
  for (const Moved& m : moved) {
    lines << QStringLiteral("Moved: %1 from %2 to %3").arg(Mac(m.mac), AddressText(m.from), AddressText(m.to));
  }
  for (const Changed& c : changed)
    lines << QStringLiteral("Changed: %1: %2").arg(Mac(c.mac), c.differences.join(QStringLiteral(", ")));
  return lines;
}

SearchChanges CompareSearches(const DeviceList& before, const DeviceList& now) {
  std::unordered_map<MacAddress, const Device*> was, is;
  // The maps hold pointers into both lists, which stay unchanged during the call. If a MAC occurs
  // twice in a list, emplace keeps its first device.
  for (const Device& d : before) was.emplace(d.Mac(), &d);
  for (const Device& d : now) is.emplace(d.Mac(), &d);
  SearchChanges changes;
  for (const Device& d : now) {
    const auto then = was.find(d.Mac());
    if (then == was.end()) {
      changes.appeared.push_back(d.Mac());
    } else if (then->second->Address() != d.Address()) {
      // A move hides other differences: a device with a new address and a new gateway is listed as
      // moved only, and its settings are not compared.
      changes.moved.push_back({d.Mac(), then->second->Address(), d.Address()});
    } else if (QStringList differences = SettingsDifferences(then->second->record, d.record); !differences.isEmpty()) {
      changes.changed.push_back({d.Mac(), differences});
    }
  }
  for (const Device& d : before) {
    if (!is.contains(d.Mac())) changes.gone.push_back(d);
  }
  return changes;
}

void NoteChanges(DeviceList& now, const SearchChanges& changes) {
  std::unordered_map<MacAddress, QString> notes;
  for (const MacAddress mac : changes.appeared) notes[mac] = QStringLiteral("New since the last search");
  for (const auto& m : changes.moved) notes[m.mac] = QStringLiteral("Moved from %1").arg(AddressText(m.from));
  for (const auto& c : changes.changed) {
    notes[c.mac] = QStringLiteral("Changed since the last search: ") + c.differences.join(QStringLiteral(", "));
  }
  for (Device& d : now) {
    const auto note = notes.find(d.Mac());
    // Devices without a change get an empty text, which clears what an earlier call left here.
    d.notes.sinceLast = note == notes.end() ? QString() : note->second;
  }
}

}  // namespace dorix
