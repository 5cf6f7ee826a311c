// The events a window's watch gave while the window is open, as its Events list shows them: the
// last kMaxLoggedEvents, each as one row of texts, found by a text and exported as CSV.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <deque>
#include <vector>

#include "watch/Watch.h"

namespace dorix {

inline constexpr std::size_t kMaxLoggedEvents = 10000;

// The columns of the list, in order.
namespace eventcol {
inline constexpr int kTime = 0;
inline constexpr int kEvent = 1;
inline constexpr int kMac = 2;
inline constexpr int kLabel = 3;
inline constexpr int kAddress = 4;
inline constexpr int kCount = 5;
}  // namespace eventcol

inline constexpr std::array<const char*, eventcol::kCount> kEventHeadings = {"Time", "Event", "MAC Address", "Label",
                                                                             "IP Address"};

// The row of one event: "2026-12-01 14:03:05", "Moved from 10.77.1.21 to 10.77.1.30" (or
// "Appeared", "Appeared, not in the site", "Gone, last seen 2026-12-01 14:02:50", "Back",
// "Changed: gateway 10.77.1.1 (was 10.77.1.254)"), the MAC, the site's label and the address
// (for gone, the one it last answered from). The device's texts as they came, as in the table.
std::array<QString, eventcol::kCount> EventRowTexts(const WatchEvent& event);

// The event's kind in the list's words ("Appeared", "Gone", "Back", "Moved", "Changed").
QString EventKindText(WatchEvent::Kind kind);

// Whether any text of the row holds `filter`, case aside; every row for an empty filter.
bool RowMatches(const std::array<QString, eventcol::kCount>& row, const QString& filter);

class EventLog {
 public:
  // The events of one search, at the end; beyond the limit the oldest go. Gives how many went.
  std::size_t Add(const std::vector<WatchEvent>& events);
  const std::deque<WatchEvent>& Events() const { return events_; }
  std::size_t Size() const { return events_.size(); }

 private:
  std::deque<WatchEvent> events_;
};

// What a desktop notification says of a search's events: the devices that appeared (or are
// back) and those gone, one line each for up to three ("Appeared: 00 0E 0C 01 00 05 "Gate 5" at
// 10.77.1.25"), else counted ("12 appeared, 1 gone"); empty when none came or went.
QString NotificationText(const std::vector<WatchEvent>& events);

// The rows as a CSV file for a spreadsheet (the headings first; each field made safe as Export
// makes it), the time with its offset from UTC so that the file says when without the computer.
QByteArray EventsCsv(const std::vector<const WatchEvent*>& events);

}  // namespace dorix
