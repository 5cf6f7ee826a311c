/*
 * Keeps a bounded list of watch events and turns events into table rows, notification text and
 * CSV. The table and the CSV share EventRowTexts, so they differ only in how the time is written,
 * and the filter works on those same row texts. The wording for the site and the setting
 * differences comes from the helpers EventLines.cpp also uses, which keeps the list and the
 * written lines in step.
 */
#include "watch/EventLog.h"

#include "devices/NetworkRules.h"
#include "devices/SearchChanges.h"
#include "platform/Spreadsheet.h"
#include "watch/EventLines.h"

namespace dorix {
namespace {

QString LocalTime(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// The text of the Event column. Unlike EventText it leaves out the MAC, the label and the current
// address, which have columns of their own; the address appears only as the end of a move.
QString ListedEventText(const WatchEvent& e) {
  QString text = EventKindText(e.kind);
  const bool moved = e.previous && e.previous->address != e.Address();
  switch (e.kind) {
    case WatchEvent::Kind::Gone:
      if (e.lastSeen.isValid()) text += QStringLiteral(", last seen ") + LocalTime(e.lastSeen);
      break;
    case WatchEvent::Kind::Moved:
    case WatchEvent::Kind::Back:
      if (moved)
        text += QStringLiteral(" from %1 to %2").arg(AddressText(e.previous->address), AddressText(e.Address()));
      break;
    case WatchEvent::Kind::Appeared:
    case WatchEvent::Kind::Changed: break;
  }
  if (e.previous) {
    if (const QStringList settings = SettingsDifferences(*e.previous, e.record); !settings.isEmpty()) {
      text += (e.kind == WatchEvent::Kind::Changed ? QStringLiteral(": ") : QStringLiteral(", ")) +
              settings.join(QStringLiteral(", "));
    }
  }
  if (const QString site = SiteText(e); !site.isEmpty()) text += QStringLiteral(", ") + site;
  return text;
}

}  // namespace

QString EventKindText(WatchEvent::Kind kind) {
  switch (kind) {
    case WatchEvent::Kind::Appeared: return QStringLiteral("Appeared");
    case WatchEvent::Kind::Gone: return QStringLiteral("Gone");
    case WatchEvent::Kind::Back: return QStringLiteral("Back");
    case WatchEvent::Kind::Moved: return QStringLiteral("Moved");
    case WatchEvent::Kind::Changed: return QStringLiteral("Changed");
  }
  return {};
}

std::array<QString, eventcol::kCount> EventRowTexts(const WatchEvent& e) {
  // Filled by column index, in the order of kEventHeadings; a new column needs its constant, its
  // heading and its text here.
  std::array<QString, eventcol::kCount> row;
  row[eventcol::kTime] = LocalTime(e.time);
  row[eventcol::kEvent] = ListedEventText(e);
  row[eventcol::kMac] = QString::fromLatin1(e.mac.Text());
  row[eventcol::kLabel] = e.label;
  row[eventcol::kAddress] = AddressText(e.Address());
  return row;
}

bool RowMatches(const std::array<QString, eventcol::kCount>& row, const QString& filter) {
  if (filter.isEmpty()) return true;
  // Each cell is searched by itself, so a filter cannot match across two columns. As the Event
  // text names both ends of a move, the old address finds the row too.
  for (const QString& text : row) {
    if (text.contains(filter, Qt::CaseInsensitive)) return true;
  }
  return false;
}

std::size_t EventLog::Add(const std::vector<WatchEvent>& events) {
  events_.insert(events_.end(), events.begin(), events.end());
  // Compared before subtracting, as the sizes are unsigned. With 9998 events kept and 5 added, the
  // size is 10003 and the 3 oldest go. A batch larger than the limit loses its own first events,
  // and these count in the result. Pointers to the events that remain stay valid, as a deque is
  // changed only at its ends here.
  const std::size_t over = events_.size() > kMaxLoggedEvents ? events_.size() - kMaxLoggedEvents : 0;
  events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(over));
  return over;
}

QString NotificationText(const std::vector<WatchEvent>& events) {
  constexpr std::size_t kNamed = 3;
  QStringList lines;
  std::size_t came = 0, went = 0;
  for (const WatchEvent& e : events) {
    const bool arrived = e.kind == WatchEvent::Kind::Appeared || e.kind == WatchEvent::Kind::Back;
    // Moved and changed devices are neither named nor counted, so a search with only those gives
    // an empty text.
    if (!arrived && e.kind != WatchEvent::Kind::Gone) continue;
    (arrived ? came : went) += 1;
    QString who = QString::fromLatin1(e.mac.Text());
    if (!e.label.isEmpty()) who += QStringLiteral(" \"%1\"").arg(e.label);
    lines << QStringLiteral("%1: %2 %3 %4")
                 .arg(arrived ? QStringLiteral("Appeared") : QStringLiteral("Gone"), who,
                      arrived ? QStringLiteral("at") : QStringLiteral("last at"), AddressText(e.Address()));
  }
  // Three lines are still shown in full; a fourth switches to the counts, where a zero is left
  // out: "4 gone", not "0 appeared, 4 gone".
  if (static_cast<std::size_t>(lines.size()) <= kNamed) return lines.join(u'\n');
  QStringList counts;
  if (came > 0) counts << QStringLiteral("%1 appeared").arg(came);
  if (went > 0) counts << QStringLiteral("%1 gone").arg(went);
  return counts.join(QStringLiteral(", "));
}

QByteArray EventsCsv(const std::vector<const WatchEvent*>& events) {
  std::vector<QStringList> lines;
  lines.reserve(events.size() + 1);
  QStringList headings;
  for (const char* h : kEventHeadings) headings << QString::fromLatin1(h);
  lines.push_back(headings);
  for (const WatchEvent* e : events) {
    auto row = EventRowTexts(*e);
    // Replaces the list's local time, which does not name its zone. The pointers must not be null;
    // the rows keep the order they are given in.
    row[eventcol::kTime] = OffsetTimeText(e->time);
    lines.push_back(QStringList(row.begin(), row.end()));
  }
  return CsvFile(lines);
}

}  // namespace dorix
