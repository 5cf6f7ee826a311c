/*
 * Turns journal entries into rows of text, picks the rows that a filter matches, and merges
 * further entries into a history. HistoryCells gives one cell for each heading of HistoryHeadings,
 * in the order that history::Column numbers, so a new column goes into all three. FilterHistory
 * returns places in the caller's vector and HistoryCsv looks rows up by such places, so the vector
 * must keep its order between the two calls; AddEntries may sort it anew.
 */
#include "journal/History.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

#include "devices/DeviceFields.h"
#include "platform/DeviceText.h"
#include "platform/Spreadsheet.h"

namespace dorix {
namespace {

// A setting's heading, as the table's column of it has it: "IP Address", "Subnet mask", ...
QString Heading(Setting setting) { return QLatin1String(FieldOf(FieldOf(setting)).heading); }

// Slot i holds the setting kSettings[i] in every array made here, which lets ChangeSummary compare
// two of them slot by slot.
std::array<QString, 6> Texts(const PlannedSettings& settings) {
  std::array<QString, 6> texts;
  for (std::size_t i = 0; i < kSettings.size(); ++i) texts[i] = SettingText(settings, kSettings[i]);
  return texts;
}

// "2026-12-01T14:03:07+01:00": the time with the offset it was recorded in.
std::array<char, 40> TimeCell(const QDateTime& time) {
  const QDate d = time.date();
  const QTime t = time.time();
  const int offset = time.offsetFromUtc();
  // The sign is printed apart, so the division works on the magnitude: an offset of -12600 seconds
  // gives 210 minutes, printed as "-03:30".
  const int minutes = (offset < 0 ? -offset : offset) / 60;
  std::array<char, 40> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", d.year() % 10000, d.month(),
                d.day(), t.hour(), t.minute(), t.second(), offset < 0 ? '-' : '+', (minutes / 60) % 100, minutes % 60);
  return text;
}

// The text filter's needle, and which kinds of columns could hold it at all: an address holds
// digits and dots only, so a needle with a letter is not looked for there.
struct Needle {
  explicit Needle(const QString& t) : text(t) {
    // Each flag starts true and falls at the first character its kind of column cannot hold.
    // "10.77" keeps only address; "0e" keeps only mac.
    for (const QChar c : t) {
      const bool digit = c >= u'0' && c <= u'9';
      const bool hex = digit || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
      number = number && digit;
      address = address && (digit || c == u'.');
      time = time && (digit || c == u'-' || c == u':' || c == u'+' || c == u'T' || c == u't');
      mac = mac && (hex || c == u' ' || c == u':');
    }
  }
  bool In(const QString& haystack) const { return haystack.contains(text, Qt::CaseInsensitive); }
  bool In(QLatin1StringView haystack) const { return haystack.contains(text, Qt::CaseInsensitive); }
  bool InDeviceText(const std::string& bytes) const {
    // ASCII reads the same in every set the devices' texts are in.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c > 0; })) {
      return In(QLatin1StringView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    // Decoded as HistoryCells decodes the model name, so a match agrees with the text shown. A
    // text with a zero byte comes here too.
    return In(DeviceText(bytes));
  }
  bool InAddress(Ipv4Address a) const {
    if (!address) return false;
    const std::string t = a.Text();
    return In(QLatin1StringView(t.data(), static_cast<qsizetype>(t.size())));
  }
  bool InNumber(unsigned n) const {
    if (!number) return false;
    // Room for the ten digits of 4294967295 and the closing zero.
    char t[12];
    const int size = std::snprintf(t, sizeof t, "%u", n);
    return In(QLatin1StringView(t, size));
  }

  // A reference: the string must outlive the needle, as the filter's text does in both callers.
  const QString& text;
  bool number = true, address = true, time = true, mac = true;
};

// In any column but the change's summary, which says again what the settings' columns say.
bool TextIn(const JournalEntry& e, const Needle& n) {
  const Change& c = e.change;
  // These columns are listed by hand, so one added to HistoryCells must be added here too, or the
  // text filter misses it.
  if (n.In(e.id) || n.In(c.label) || n.In(c.siteName) || n.In(c.siteFile) || n.In(e.recorder.computer) ||
      n.In(e.recorder.user) || n.In(e.recorder.version) || n.In(c.run) || n.In(c.undoes) || n.In(SentByText(c.by))) {
    return true;
  }
  // The same words as in HistoryCells, so that typing "not checked" finds the entries without a
  // verdict.
  if (n.In(e.verdict ? e.verdict->Text() : QStringLiteral("Not checked"))) return true;
  if (e.answer && n.In(e.answer->Text())) return true;
  // The flag comes first, so a needle such as "gate" costs no date formatting for any entry.
  if (n.time && n.In(QLatin1StringView(TimeCell(e.time).data()))) return true;
  if (n.mac && (n.In(QLatin1StringView(e.Mac().Text())) || n.In(QLatin1StringView(e.Mac().ColonText())))) return true;
  if (c.before) {
    const DeviceRecord& r = *c.before;
    if (n.InDeviceText(r.modelName) || n.InDeviceText(r.softwareIp) || n.InAddress(r.address) || n.InAddress(r.mask) ||
        n.InAddress(r.gateway) || n.InNumber(r.softwarePort) || n.InNumber(r.terminalId)) {
      return true;
    }
  }
  const AlterSettings& s = c.sent;
  if (n.InAddress(s.address) || n.InAddress(s.mask)) return true;
  // The short form sends the address and mask only. Its other four cells are empty, so a match on
  // those fields would show a row with no visible reason.
  return c.form == AlterForm::Full && (n.InAddress(s.gateway) || n.InDeviceText(s.softwareIp) ||
                                       n.InNumber(s.softwarePort) || n.InNumber(s.terminalId));
}

// The bounds as instants, worked out once: a bound in local time compared with each entry's
// time would ask the time zone again for every entry.
struct Bounds {
  explicit Bounds(const HistoryFilter& f)
      : from(f.from.isValid() ? std::optional(f.from.toMSecsSinceEpoch()) : std::nullopt),
        until(f.until.isValid() ? std::optional(f.until.toMSecsSinceEpoch()) : std::nullopt) {}
  std::optional<qint64> from, until;
};

bool MatchesBut(const HistoryFilter& f, const Bounds& b, const JournalEntry& e) {
  if (f.mac && e.Mac() != *f.mac) return false;
  if (b.from || b.until) {
    const qint64 t = e.time.toMSecsSinceEpoch();
    // The range is half open: with bounds 14:00 and 15:00, an entry at exactly 14:00 is in and one
    // at 15:00 is out, so adjoining ranges share none.
    if (b.from && t < *b.from) return false;
    if (b.until && t >= *b.until) return false;
  }
  return f.label.isEmpty() || e.change.label.contains(f.label, Qt::CaseInsensitive);
}

}  // namespace

QStringList HistoryHeadings() {
  QStringList h{QStringLiteral("Entry"),       QStringLiteral("Time"),     QStringLiteral("Sent by"),
                QStringLiteral("MAC Address"), QStringLiteral("Label"),    QStringLiteral("Model Name"),
                QStringLiteral("Change"),      QStringLiteral("Answer"),   QStringLiteral("Verdict"),
                QStringLiteral("Undoes"),      QStringLiteral("Run"),      QStringLiteral("Site"),
                QStringLiteral("Site file"),   QStringLiteral("Computer"), QStringLiteral("User"),
                QStringLiteral("Version")};
  for (const Setting s : kSettings) h << Heading(s) + QStringLiteral(" before");
  for (const Setting s : kSettings) h << Heading(s) + QStringLiteral(" sent");
  return h;
}

QString ChangeSummary(const JournalEntry& e) {
  const std::array<QString, 6> sent = Texts(SettingsSent(e));
  QStringList parts;
  if (!e.change.before) {
    for (std::size_t i = 0; i < sent.size(); ++i) {
      if (!sent[i].isEmpty()) parts << Heading(kSettings[i]) + u' ' + sent[i];
    }
    return parts.join(QStringLiteral(", "));
  }
  const std::array<QString, 6> before = Texts(SettingsOf(*e.change.before));
  for (std::size_t i = 0; i < sent.size(); ++i) {
    // An empty text is a setting that was not sent, not one that was cleared. The rest are
    // compared as texts: an equal mask is left out while a new address is listed.
    if (!sent[i].isEmpty() && sent[i] != before[i]) {
      // One arg() call with three texts fills the places in a single pass, so a "%1" within a
      // device's text stays as it is.
      parts << QStringLiteral("%1 %2 → %3").arg(Heading(kSettings[i]), before[i], sent[i]);
    }
  }
  return parts.isEmpty() ? QStringLiteral("No setting changed") : parts.join(QStringLiteral(", "));
}

QStringList HistoryCells(const JournalEntry& e) {
  const Change& c = e.change;
  QStringList cells;
  cells.reserve(history::kCount);
  cells << e.id << QString::fromLatin1(TimeCell(e.time).data()) << SentByText(c.by)
        << QString::fromLatin1(e.Mac().Text()) << c.label << (c.before ? DeviceText(c.before->modelName) : QString())
        << ChangeSummary(e) << (e.answer ? e.answer->Text() : QString())
        << (e.verdict ? e.verdict->Text() : QStringLiteral("Not checked")) << c.undoes << c.run << c.siteName
        << c.siteFile << e.recorder.computer << e.recorder.user << e.recorder.version;
  // With nothing known from before, the empty settings still fill their six cells, which keeps the
  // sent ones starting at kSent.
  for (const QString& t : Texts(c.before ? SettingsOf(*c.before) : PlannedSettings{})) cells << t;
  for (const QString& t : Texts(SettingsSent(e))) cells << t;
  return cells;
}

bool HistoryFilter::Matches(const JournalEntry& e) const {
  // Works out the bounds and needle anew on each call; for a whole list FilterHistory does so
  // once.
  return MatchesBut(*this, Bounds(*this), e) && (text.isEmpty() || TextIn(e, Needle(text)));
}

std::vector<std::size_t> FilterHistory(const std::vector<JournalEntry>& entries, const HistoryFilter& filter) {
  const Needle needle(filter.text);
  const Bounds bounds(filter);
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The same test as HistoryFilter::Matches, to be changed together with it.
    if (MatchesBut(filter, bounds, entries[i]) && (filter.text.isEmpty() || TextIn(entries[i], needle)))
      rows.push_back(i);
  }
  return rows;
}

QByteArray HistoryCsv(const std::vector<JournalEntry>& entries, const std::vector<std::size_t>& rows) {
  std::vector<QStringList> lines{HistoryHeadings()};
  lines.reserve(rows.size() + 1);
  // The lines follow the order of `rows`, and at() throws on a place beyond the entries.
  for (const std::size_t r : rows) lines.push_back(HistoryCells(entries.at(r)));
  return CsvFile(lines);
}

void AddEntries(History& history, const std::vector<JournalEntry>& more) {
  std::set<std::pair<QString, QString>> held;
  for (const JournalEntry& e : history.entries) held.emplace(e.journal, e.id);
  bool added = false;
  for (const JournalEntry& e : more) {
    // Also drops repeats within `more`. The entry already held wins, even if the copy has another
    // answer or verdict.
    if (!held.emplace(e.journal, e.id).second) continue;
    history.entries.push_back(e);
    added = true;
  }
  // With nothing new the order is untouched, and places and pointers into the entries stay good.
  if (!added) return;
  // Stable, because the entries of one run carry the same time: they keep their order, and held
  // entries stay ahead of added ones of that time.
  std::stable_sort(history.entries.begin(), history.entries.end(), [](const JournalEntry& a, const JournalEntry& b) {
    return a.time.toMSecsSinceEpoch() > b.time.toMSecsSinceEpoch();
  });
}

// Compares the id alone, not the journal, so the first match in the list wins. The pointer is into
// history.entries and must not be kept across AddEntries.
const JournalEntry* FindEntry(const History& history, QStringView id) {
  for (const JournalEntry& e : history.entries) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

}  // namespace dorix
