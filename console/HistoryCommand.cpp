// dorix history: its options, its help, the reading of its line, and what it does.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <set>

#include "console/CommandLine.h"
#include "console/Output.h"
#include "console/Runs.h"
#include "console/Session.h"
#include "journal/History.h"
#include "journal/Journal.h"
#include "site/SiteFile.h"

namespace dorix::console {
namespace {

struct HistoryOptions {
  QCommandLineOption json{QStringLiteral("json"), QStringLiteral("one object per entry instead of the table")};
  QCommandLineOption mac{QStringLiteral("mac"), QStringLiteral("only the changes sent to this device"),
                         QStringLiteral("MAC")};
  QCommandLineOption since{QStringLiteral("since"),
                           QStringLiteral("only the changes recorded at or after this time: 2026-12-01, "
                                          "2026-12-01T14:00 (this computer's time) or 2026-12-01T14:00+01:00"),
                           QStringLiteral("TIME")};
  QCommandLineOption site{QStringLiteral("site"),
                          QStringLiteral("only the changes sent to the devices of this site, with those the site file "
                                         "keeps (sent from other computers too)"),
                          QStringLiteral("SITE.json")};
};

// Built once, at the first call. The declaration below and Read share this one set, so the names
// the parser knows and the names Read asks for cannot drift apart.
const HistoryOptions& Options() {
  static const HistoryOptions options;
  return options;
}

// A date, a date and time in this computer's time, or one with its offset; nothing for any other.
QDateTime ReadSince(const QString& text) {
  const QDate day = QDate::fromString(text, Qt::ISODate);
  // The length test lets only a bare date through: 2026-12-01 has 10 characters and means the
  // start of that day in local time, while 2026-12-01T14:00 has 16 and goes on to the reading
  // below, so that its time is not lost.
  if (day.isValid() && text.size() == 10) return day.startOfDay();
  QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  // A text without a T is refused here even when Qt can make a time of it.
  if (!time.isValid() || !text.contains(u'T')) return {};
  return time;
}

// HistoryCommandLine hands this function over as its `read`. The options are checked in the order
// --mac, --since, --site, and the first one with a bad value ends the reading with its usage
// error.
Command Read(const GivenLine& line) {
  const HistoryOptions& o = Options();
  HistoryCommand c;
  c.json = line.IsSet(o.json);
  if (const auto mac = line.Value(o.mac)) {
    c.mac = MacAddress::Read(mac->toStdString());
    if (!c.mac)
      return line.Error(QStringLiteral("'%1' is not a MAC address such as 00:0e:0c:0a:ff:01").arg(Shown(*mac)));
  }
  if (const auto since = line.Value(o.since)) {
    c.since = ReadSince(*since);
    if (!c.since.isValid()) {
      return line.Error(QStringLiteral("'%1' is not a time such as 2026-12-01 or 2026-12-01T14:00").arg(Shown(*since)));
    }
  }
  if (const auto site = line.Value(o.site)) {
    // HistoryCommandRun takes an empty path as no --site at all, so an empty name has to stop
    // here; otherwise the list would come out unrestricted.
    if (site->isEmpty()) return line.Error(QStringLiteral("--site needs a file name"));
    c.sitePath = *site;
  }
  return c;
}

// Takes the fields from the journal's own line writers, read back as JSON, so that they are not
// listed a second time here. The answer and the verdict become nested objects; an entry without
// one has no such key, rather than a null.
QJsonObject EntryJson(const JournalEntry& e) {
  QJsonObject o = QJsonDocument::fromJson(ChangeLine(e)).object();
  o.remove(QStringLiteral("kind"));
  if (e.answer) {
    const QJsonObject a = QJsonDocument::fromJson(AnswerLine(e.id, *e.answer)).object();
    o[QStringLiteral("answer")] = QJsonObject{{QStringLiteral("answer"), a[QStringLiteral("answer")]},
                                              {QStringLiteral("time"), a[QStringLiteral("time")]}};
  }
  if (e.verdict) {
    QJsonObject v = QJsonDocument::fromJson(VerdictLine(e.id, *e.verdict)).object();
    v.remove(QStringLiteral("kind"));
    v.remove(QStringLiteral("id"));
    v[QStringLiteral("text")] = e.verdict->Text();
    o[QStringLiteral("verdict")] = v;
  }
  o[QStringLiteral("summary")] = ChangeSummary(e);
  return o;
}

}  // namespace

// The values follow the order of CommandLine's members; the two empty strings mean that there is
// no operand. Each option stands in a group of its own, so none excludes another and they can be
// combined.
const CommandLine& HistoryCommandLine() {
  const HistoryOptions& o = Options();
  static const CommandLine line{
      QStringLiteral("history"),
      QString(),
      QString(),
      QStringLiteral("list the changes sent, from the journal"),
      QStringLiteral("Lists the changes the window and dorix have sent from this computer as this user, newest "
                     "first, from the journal (see FILES): each entry's id, when, how it was sent, the device's MAC "
                     "and label, what changed, the device's answer and the check's verdict. A line of the journal "
                     "that cannot be read is skipped, said on standard error."),
      {{o.json}, {o.mac}, {o.since}, {o.site}},
      QStringLiteral("Exit status: 0 when an entry is listed, 1 when none is, 2 on a usage error, a site file that "
                     "cannot be read, or output that cannot be written."),
      Read,
  };
  return line;
}

// The site file is read first, so that a bad one ends the command before the journal is read or
// anything is listed. The entries are then narrowed twice, by FilterHistory and by the site. The
// rows are indexes into history.entries, so the site's entries must be added before the rows are
// made.
int HistoryCommandRun(const HistoryCommand& c, ConsoleIo& io) {
  HistoryFilter filter;
  filter.mac = c.mac;
  filter.from = c.since;
  std::optional<Site> site;
  if (!c.sitePath.isEmpty()) {
    SiteRead read = OpenSiteFile(c.sitePath);
    if (!read.site) {
      Write(io.err,
            TerminalLines(QStringLiteral("The site %1 cannot be opened. %2").arg(c.sitePath, read.error)) + u'\n');
      return kCannotRun;
    }
    site = std::move(*read.site);
  }
  History history = ReadHistory(JournalFolder());
  // The site's own copies of its devices' changes travel with its file: from other computers too.
  if (site) AddEntries(history, site->changes);
  // The notes go to the error stream, so that the table or the JSON on standard output stays
  // whole.
  for (const JournalNote& note : history.notes) Write(io.err, TerminalText(note.Text()) + u'\n');
  std::vector<std::size_t> rows = FilterHistory(history.entries, filter);
  if (site) {
    // The site's devices, and the changes it keeps of devices it no longer lists.
    std::set<std::pair<QString, QString>> kept;
    // Journal and id form the key together, since an id alone would also match an entry of another
    // journal that has the same id.
    for (const JournalEntry& e : site->changes) kept.emplace(e.journal, e.id);
    std::erase_if(rows, [&](std::size_t r) {
      const JournalEntry& e = history.entries[r];
      return site->Find(e.Mac()) == nullptr && !kept.contains({e.journal, e.id});
    });
  }
  // With no matching entry the JSON is still a complete object with an empty list; the exit status
  // 1 tells that nothing was found.
  if (c.json) {
    QJsonArray entries;
    for (const std::size_t r : rows) entries.append(EntryJson(history.entries[r]));
    io.out.write(JsonBytes(QJsonObject{{QStringLiteral("format"), QStringLiteral("DORIX Search history")},
                                       {QStringLiteral("version"), 1},
                                       {QStringLiteral("journal"), JournalFolder()},
                                       {QStringLiteral("entries"), entries}}));
  } else if (rows.empty()) {
    Write(io.out, QStringLiteral("No change is on record%1.\n")
                      .arg(c.mac || c.since.isValid() || site ? QStringLiteral(" that matches") : QString()));
  } else {
    using namespace history;
    const QStringList all = HistoryHeadings();
    // These constants index both the headings and the cells, so HistoryHeadings and HistoryCells
    // have to keep the same column order.
    const int shown[] = {kEntry, kTime, kSentBy, kMac, kLabel, kChange, kVerdict, kUndoes};
    QStringList headings;
    for (const int col : shown) headings << all[col];
    std::vector<QStringList> lines;
    for (const std::size_t r : rows) {
      const QStringList cells = HistoryCells(history.entries[r]);
      QStringList line;
      for (const int col : shown) line << cells[col];
      lines.push_back(line);
    }
    Write(io.out, TextTable(headings, lines));
  }
  return rows.empty() ? kDoesNotHold : kHolds;
}

}  // namespace dorix::console
