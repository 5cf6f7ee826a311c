// The journal's history as the user reads it: its entries as rows of texts (one table of
// columns feeds the window, the text filter and the CSV), filtered, and exported for a
// spreadsheet. The texts that any host or site file can hold (labels, models, details) are
// shown as text and made safe in the CSV.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "journal/JournalLines.h"

namespace dorix {

namespace history {
enum Column {
  kEntry,     // "3f2a9c1e"
  kTime,      // "2026-12-01T14:03:07+01:00"
  kSentBy,    // "Assign addresses"
  kMac,       // "00 0E 0C 0A FF 01"
  kLabel,     // "Gate 1"
  kModel,     // the model the device answered before
  kChange,    // "IP Address 192.168.0.66 → 10.77.1.20, Gateway 0.0.0.0 → 10.77.1.1"
  kAnswer,    // "Accepted", "Refused", "No answer"; empty when none was heard
  kVerdict,   // "Confirmed", "Not applied: address still 10.98.1.60", "Not checked"
  kUndoes,    // the entry an undo undoes
  kRun,       // the first entry of its run
  kSite,      // the site's name
  kSiteFile,  // the site's file
  kComputer,
  kUser,
  kVersion,
  kBefore,              // six columns: the settings before, "IP Address before" to "Terminal ID before"
  kSent = kBefore + 6,  // six columns: the settings sent; the short form's last four are empty
  kCount = kSent + 6
};
}  // namespace history

QStringList HistoryHeadings();
// One text per column, as the window shows it.
QStringList HistoryCells(const JournalEntry& entry);

// What the change set that the device did not have: "IP Address 192.168.0.66 → 10.77.1.20,
// Gateway 0.0.0.0 → 10.77.1.1"; "No setting changed"; every setting sent, "IP Address
// 10.77.1.20, Subnet mask 255.255.255.0, ...", when what it had is not known.
QString ChangeSummary(const JournalEntry& entry);

struct HistoryFilter {
  // In any column's text but the change's summary (the settings' own columns hold what it
  // says), the MAC also as 00:0e:0c:0a:ff:01; in any case.
  QString text;
  std::optional<MacAddress> mac;
  QString label;    // in the label, any case
  QDateTime from;   // recorded at or after; no bound when not valid
  QDateTime until;  // recorded before; no bound when not valid

  bool Matches(const JournalEntry& entry) const;
};
// The entries that match, by their place in `entries` (newest first, as History has them).
std::vector<std::size_t> FilterHistory(const std::vector<JournalEntry>& entries, const HistoryFilter& filter);

// The rows as CSV, headings first: UTF-8 with a byte-order mark, each field safe for a
// spreadsheet (platform/Spreadsheet.h).
QByteArray HistoryCsv(const std::vector<JournalEntry>& entries, const std::vector<std::size_t>& rows);

// The history with these entries too (a site file's copies of its devices' changes): those it
// already holds (the same journal and id) are left out, and the entries stay newest first.
void AddEntries(History& history, const std::vector<JournalEntry>& more);

// The entry of this id; nothing when the history has none.
const JournalEntry* FindEntry(const History& history, QStringView id);

}  // namespace dorix
