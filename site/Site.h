// A site: the devices that should be there, by MAC, with a label, a note, the settings planned
// for each and when and where each was last seen. Installers keep one per site over days.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/Device.h"
#include "devices/Settings.h"
#include "journal/JournalEntry.h"
#include "protocol/Ipv4.h"
#include "protocol/MacAddress.h"

namespace dorix {

struct LastSeen {
  QDateTime time;         // with its offset from UTC
  DeviceRecord record;    // what it answered then
  QString interfaceName;  // "eth0 (10.77.1.1/24)"; empty when unknown

  bool operator==(const LastSeen&) const = default;
};

struct SiteDevice {
  MacAddress mac;
  QString label;
  QString note;
  PlannedSettings planned;
  std::optional<LastSeen> lastSeen;

  bool operator==(const SiteDevice&) const = default;
};

struct Site {
  QString name;
  std::vector<SiteDevice> devices;
  // The changes sent to its devices while it was open, as the journal recorded them (with their
  // answers and verdicts), oldest first: the history travels with the file.
  std::vector<JournalEntry> changes;

  SiteDevice* Find(MacAddress mac);
  const SiteDevice* Find(MacAddress mac) const;
  bool operator==(const Site&) const = default;

  // The site's edits. Each keeps the site within its limits and says whether it changed it.
  // A found device, last seen now (kept with its offset from UTC), with nothing planned; not
  // when its MAC is in the site already or the site holds kMaxSiteDevices.
  bool AddFound(const Device& found, const QDateTime& now);
  // A device's label and note, cut to kMaxLabelLength and kMaxNoteLength characters (never
  // inside a character); nothing for a MAC not in the site.
  bool SetLabel(MacAddress mac, const QString& label);
  bool SetNote(MacAddress mac, const QString& note);
  // Every device of these MACs; a MAC not in the site changes nothing. Their changes stay.
  bool Remove(const std::vector<MacAddress>& macs);

  // The site's copy of a change the journal recorded: kept when it is for a device of the site
  // and not kept yet. Past kMaxSiteChanges the oldest goes (the journal keeps them all).
  bool KeepChange(const JournalEntry& entry);
  // The answer and the verdict of a change the site keeps; nothing for any other.
  bool KeepAnswer(QStringView id, const JournalAnswer& answer);
  bool KeepVerdict(QStringView id, const JournalVerdict& verdict);
  const JournalEntry* FindChange(QStringView id) const;
};

// The site as this window changed it (`mine`, from `base`, the file as this window read it),
// put over what the file holds now (`theirs`, written by another program meanwhile): the
// devices this window added, removed, labelled, noted or planned anew, with the rest as the
// file has it; each device's latest last-seen values; the name, when this window renamed it.
Site MergeEdits(const Site& base, const Site& mine, const Site& theirs);

// Limits of what a site holds: beyond them a file is refused as not a site this program wrote.
inline constexpr std::size_t kMaxSiteDevices = 10000;
inline constexpr qsizetype kMaxLabelLength = 200;
inline constexpr qsizetype kMaxNoteLength = 2000;
inline constexpr qsizetype kMaxSiteNameLength = 200;
inline constexpr std::size_t kMaxSiteChanges = 5000;

// How a device stands against the site.
struct SiteState {
  enum class Kind {
    AsPlanned,  // found, and every planned setting holds
    Differs,    // found, and a planned setting does not hold
    Missing,    // in the site, not found by the last search
    NotInSite,  // found, not in the site
  };
  Kind kind = Kind::AsPlanned;
  QStringList differences;           // "gateway 10.0.0.1 (planned 10.0.0.254)"
  std::optional<LastSeen> lastSeen;  // Missing: when and where it was last seen

  // "As planned", "Differs: gateway 10.0.0.1 (planned 10.0.0.254), ...", "Missing (last seen
  // 2026-12-01 14:03 at 10.77.1.23)", "Missing (never seen)", "Not in the site".
  QString Text() const;
};

// Where a found device differs from what is planned for it, one setting each.
QStringList PlanDifferences(const PlannedSettings& planned, const DeviceRecord& found);
SiteState StateOf(const SiteDevice* planned, const Device* found);

// After a search: every found device of the site is last seen now, as found.
void UpdateLastSeen(Site& site, const DeviceList& found, const QDateTime& now);
// The site's label, and where a found device differs from its plan, on its notes.
void NoteSite(DeviceList& found, const Site& site);

}  // namespace dorix
