/*
 * Works on a site held in memory: finds devices by MAC, edits them and the changes kept for them,
 * merges two edited copies over their common base, and compares a plan with what a search found.
 * The member edits return whether anything changed. StateOf and NoteSite both take their
 * differences from PlanDifferences, so a row's state and a device's notes agree. Pointers from
 * Find and FindChange point into the site's vectors: use them before the next edit that adds or
 * removes an element.
 */
#include "site/Site.h"

#include <algorithm>
#include <set>

#include "devices/NetworkRules.h"
#include "platform/DeviceText.h"

namespace dorix {

SiteDevice* Site::Find(MacAddress mac) {
  const auto d = std::find_if(devices.begin(), devices.end(), [&](const SiteDevice& s) { return s.mac == mac; });
  return d == devices.end() ? nullptr : &*d;
}

// The other overload only searches, so nothing of a const site is changed through this cast.
const SiteDevice* Site::Find(MacAddress mac) const { return const_cast<Site*>(this)->Find(mac); }

namespace {

// At most max UTF-16 units, never half of a surrogate pair.
QString CutTo(const QString& text, qsizetype max) {
  if (text.size() <= max) return text;
  qsizetype end = max;
  // With max 200 and a pair at units 199 and 200, the cut would leave the first half alone, so 199
  // units are kept.
  if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end);
}

bool SetText(Site& site, MacAddress mac, QString SiteDevice::*field, const QString& text, qsizetype max) {
  SiteDevice* d = site.Find(mac);
  if (!d) return false;
  const QString cut = CutTo(text, max);
  // Compared after the cut: an overlong text whose first max units are already stored is no
  // change.
  if (d->*field == cut) return false;
  d->*field = cut;
  return true;
}

}  // namespace

bool Site::AddFound(const Device& found, const QDateTime& now) {
  if (Find(found.Mac()) || devices.size() >= kMaxSiteDevices) return false;
  // A local time is written without an offset, which the site file's reader refuses; the fixed
  // offset taken here lets the time read back as the same instant.
  devices.push_back(SiteDevice{found.Mac(),
                               {},
                               {},
                               {},
                               LastSeen{now.toOffsetFromUtc(now.offsetFromUtc()), found.record,
                                        found.heardOn ? found.heardOn->InterfaceText() : QString()}});
  return true;
}

bool Site::SetLabel(MacAddress mac, const QString& label) {
  return SetText(*this, mac, &SiteDevice::label, label, kMaxLabelLength);
}

bool Site::SetNote(MacAddress mac, const QString& note) {
  return SetText(*this, mac, &SiteDevice::note, note, kMaxNoteLength);
}

bool Site::Remove(const std::vector<MacAddress>& macs) {
  const std::set<MacAddress> gone(macs.begin(), macs.end());
  return std::erase_if(devices, [&](const SiteDevice& d) { return gone.contains(d.mac); }) > 0;
}

Site MergeEdits(const Site& base, const Site& mine, const Site& theirs) {
  Site merged = theirs;
  if (mine.name != base.name) merged.name = mine.name;
  for (const SiteDevice& d : mine.devices) {
    const SiteDevice* before = base.Find(d.mac);
    SiteDevice* now = merged.Find(d.mac);
    // The file no longer has this device, or never had it. One unchanged since base stays removed;
    // the comparison takes in lastSeen too, so a device seen here since then is kept.
    if (!now) {
      // Added here, or kept here while the other removed it after this window changed it.
      if (!before || !(*before == d)) {
        if (merged.devices.size() < kMaxSiteDevices) merged.devices.push_back(d);
      }
      continue;
    }
    if (!before) {
      // Added on both sides: this window's texts and plan, where it gave any.
      if (!d.label.isEmpty()) now->label = d.label;
      if (!d.note.isEmpty()) now->note = d.note;
      if (!d.planned.Empty()) now->planned = d.planned;
    } else {
      // A three-way choice per field: base "A", mine "B", theirs "C" gives "B", while mine still
      // "A" leaves "C". A text emptied here differs from base too, so it is emptied in the result.
      if (d.label != before->label) now->label = d.label;
      if (d.note != before->note) now->note = d.note;
      if (!(d.planned == before->planned)) now->planned = d.planned;
    }
    if (d.lastSeen && (!now->lastSeen || now->lastSeen->time < d.lastSeen->time)) now->lastSeen = d.lastSeen;
  }
  // What base had and mine lacks was removed here. It goes from the result even when the other
  // program changed it meanwhile.
  std::vector<MacAddress> removed;
  for (const SiteDevice& d : base.devices) {
    if (!mine.Find(d.mac)) removed.push_back(d.mac);
  }
  merged.Remove(removed);
  return merged;
}

QString SiteState::Text() const {
  switch (kind) {
    case Kind::AsPlanned: return QStringLiteral("As planned");
    case Kind::Differs: return QStringLiteral("Differs: ") + differences.join(QStringLiteral(", "));
    case Kind::Missing:
      if (!lastSeen) return QStringLiteral("Missing (never seen)");
      return QStringLiteral("Missing (last seen %1 at %2)")
          .arg(lastSeen->time.toString(QStringLiteral("yyyy-MM-dd HH:mm")), AddressText(lastSeen->record.address));
    case Kind::NotInSite: return QStringLiteral("Not in the site");
  }
  return {};
}

QStringList PlanDifferences(const PlannedSettings& p, const DeviceRecord& r) {
  return DifferenceTexts(CompareSettings(p, SettingsOf(r)), QStringLiteral("planned"));
}

SiteState StateOf(const SiteDevice* planned, const Device* found) {
  // Tested before found, so two nulls give NotInSite and planned can be read below.
  if (!planned) return {SiteState::Kind::NotInSite, {}, std::nullopt};
  if (!found) return {SiteState::Kind::Missing, {}, planned->lastSeen};
  const QStringList differences = PlanDifferences(planned->planned, found->record);
  if (!differences.isEmpty()) return {SiteState::Kind::Differs, differences, std::nullopt};
  return {SiteState::Kind::AsPlanned, {}, std::nullopt};
}

void UpdateLastSeen(Site& site, const DeviceList& found, const QDateTime& now) {
  for (const Device& d : found) {
    SiteDevice* s = site.Find(d.Mac());
    if (!s) continue;
    s->lastSeen = LastSeen{now, d.record, d.heardOn ? d.heardOn->InterfaceText() : QString()};
  }
}

void NoteSite(DeviceList& found, const Site& site) {
  for (Device& d : found) {
    // Cleared for devices outside the site too: repeated calls pile up no notes, and a device
    // since removed from the site loses its old ones.
    d.notes.site.clear();
    const SiteDevice* s = site.Find(d.Mac());
    if (!s) continue;
    if (!s->label.isEmpty()) d.notes.site << QStringLiteral("Site: %1").arg(s->label);
    const QStringList differences = PlanDifferences(s->planned, d.record);
    if (!differences.isEmpty()) {
      d.notes.site << QStringLiteral("Differs from the site's plan: ") + differences.join(QStringLiteral(", "));
    }
  }
}

bool Site::KeepChange(const JournalEntry& entry) {
  if (!Find(entry.Mac()) || FindChange(entry.id)) return false;
  if (changes.size() >= kMaxSiteChanges) {
    // Makes room for exactly one: at 5000 kept, 5000 - 5000 + 1 = 1 goes from the front, and the
    // new entry brings the count back to 5000.
    changes.erase(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(changes.size() - kMaxSiteChanges + 1));
  }
  changes.push_back(entry);
  return true;
}

bool Site::KeepAnswer(QStringView id, const JournalAnswer& answer) {
  // The entry belongs to this non-const site; only FindChange's return type makes it const. A
  // later answer replaces the earlier one.
  auto* e = const_cast<JournalEntry*>(FindChange(id));
  if (!e) return false;
  e->answer = answer;
  return true;
}

bool Site::KeepVerdict(QStringView id, const JournalVerdict& verdict) {
  auto* e = const_cast<JournalEntry*>(FindChange(id));
  if (!e) return false;
  e->verdict = verdict;
  return true;
}

const JournalEntry* Site::FindChange(QStringView id) const {
  // The newest first: an answer or a verdict is for a change just sent.
  for (auto e = changes.rbegin(); e != changes.rend(); ++e) {
    if (e->id == id) return &*e;
  }
  return nullptr;
}

}  // namespace dorix
