/*
 * Turns a spreadsheet's CSV into planned devices, puts such a plan into a site, and writes the
 * site as built back out as CSV. On import the bytes are decoded, split into records and matched
 * to columns by the heading line; then each row is checked by itself and against the rows before
 * it. Problems are gathered rather than stopping at the first bad row, and a single one empties
 * the device list, so a plan is taken whole or not at all. On export SiteRows pairs site and
 * search by MAC, and AsBuiltCsv writes one line per pair.
 */
#include "site/SiteCsv.h"

#include <QStringDecoder>
#include <unordered_map>

#include "devices/DeviceFields.h"
#include "devices/NetworkRules.h"
#include "platform/DeviceText.h"
#include "platform/FileNames.h"
#include "platform/ReadFile.h"
#include "platform/Spreadsheet.h"
#include "protocol/Wire.h"

namespace dorix {
namespace {

// A record of the file: its fields and the line it starts on.
struct Record {
  int line = 0;
  QStringList fields;
  bool unclosed = false;  // the file ends inside its quoted field
};

// RFC 4180 with the given separator; a quoted field may hold separators, quotes (doubled) and
// line ends.
std::vector<Record> SplitRecords(const QString& text, QChar separator) {
  // A small state machine over the characters: quoted is true between the quotes, and fieldStarted
  // once the field holds anything, even an opening quote. The text "a""b",c gives the fields a"b
  // and c.
  std::vector<Record> records;
  Record current{1, {}};
  QString field;
  bool quoted = false, fieldStarted = false;
  int line = 1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == u'"') {
        if (i + 1 < text.size() && text[i + 1] == u'"') {
          field += u'"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (c == u'\n') ++line;
        field += c;
      }
      continue;
    }
    // A quote opens a quoted field only as its first character; later in an unquoted field it is
    // plain text, as in 19" rack.
    if (c == u'"' && !fieldStarted) {
      quoted = fieldStarted = true;
    } else if (c == separator) {
      current.fields << field;
      field.clear();
      fieldStarted = false;
    } else if (c == u'\n' || c == u'\r') {
      // CR LF is one line end: the LF is stepped over, or it would add an empty record and put the
      // line numbers out.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      current.fields << field;
      records.push_back(current);
      field.clear();
      fieldStarted = false;
      current = Record{++line, {}};
    } else {
      field += c;
      fieldStarted = true;
    }
  }
  // The last record may lack a line end. After a final line end nothing is pending, so no empty
  // record is added; a last field of just "" still counts, through fieldStarted.
  if (fieldStarted || !current.fields.isEmpty() || !field.isEmpty()) {
    current.fields << field;
    current.unclosed = quoted;
    records.push_back(current);
  }
  return records;
}

// The separator of the heading line: the one of comma, semicolon and tab it holds most of.
QChar SeparatorOf(const QString& text) {
  const QString firstLine = text.section(u'\n', 0, 0);
  QChar best = u',';
  // Starts below zero so that comma is taken even with no match. A later separator must occur more
  // often to win, so a tie goes to the earlier one; "MAC Address;Label;Gateway" has no comma and
  // two semicolons, giving the semicolon.
  qsizetype most = -1;
  for (const QChar s : {QChar(u','), QChar(u';'), QChar(u'\t')}) {
    if (firstLine.count(s) > most) {
      most = firstLine.count(s);
      best = s;
    }
  }
  return best;
}

// What an export added to a field a spreadsheet would take for a formula, taken off again.
QString Field(const QString& text) {
  const QString t = text.trimmed();
  // One leading apostrophe at most is taken off, after the blanks around the text: '=A1 becomes
  // =A1.
  return t.startsWith(u'\'') ? t.mid(1) : t;
}

// The order must match kHeadings, which is indexed by these values; kColumns is their number and
// sizes both kHeadings and the table of found columns.
enum Column { kMac, kLabel, kAddress, kMask, kGateway, kSoftwareIp, kSoftwarePort, kTerminalId, kColumns };
constexpr const char* kHeadings[kColumns] = {"MAC Address", "Label",       "IP Address",    "Subnet mask",
                                             "Gateway",     "Software IP", "Software Port", "Terminal ID"};

}  // namespace

PlanImport ReadPlanCsv(const QByteArray& bytes) {
  PlanImport out;
  const auto problem = [&](int line, const QString& why) {
    out.problems << QStringLiteral("Line %1: %2").arg(line).arg(why);
  };
  QByteArray data = bytes;
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  // Stateless makes a sequence cut off at the end of the bytes an error, rather than a start kept
  // for a next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder runs when its result becomes a QString, so the error can be asked for only after
  // this line; with auto here, hasError would be read too early.
  const QString text = utf8.decode(data);
  if (utf8.hasError()) {
    out.problems << QStringLiteral("The file is not UTF-8 text: save it from the spreadsheet as CSV UTF-8.");
    return out;
  }
  const std::vector<Record> records = SplitRecords(text, SeparatorOf(text));
  if (records.empty()) {
    out.problems << QStringLiteral("The file is empty.");
    return out;
  }
  int at[kColumns];
  // Holds, per known column, its position in the heading line; -1 means the file lacks it, and
  // cell then gives an empty text.
  std::fill(std::begin(at), std::end(at), -1);
  const QStringList& headings = records.front().fields;
  for (int h = 0; h < headings.size(); ++h) {
    for (int c = 0; c < kColumns; ++c) {
      if (Field(headings[h]).compare(QLatin1String(kHeadings[c]), Qt::CaseInsensitive) != 0) continue;
      if (at[c] < 0) {
        at[c] = h;
      } else {
        // Which of the two columns holds the plan cannot be told.
        problem(1, QStringLiteral("the heading \"%1\" is given twice (columns %2 and %3).")
                       .arg(QLatin1String(kHeadings[c]))
                       .arg(at[c] + 1)
                       .arg(h + 1));
      }
    }
  }
  if (at[kMac] < 0) {
    problem(1, QStringLiteral("no \"MAC Address\" heading: the first line names the columns, as the table's."));
    return out;
  }
  // The heading is not a device. There is at least one record here, so the unsigned subtraction
  // cannot wrap.
  if (records.size() - 1 > kMaxSiteDevices) {
    out.problems << QStringLiteral("The file lists %1 devices; a site holds %2 at most.")
                        .arg(records.size() - 1)
                        .arg(kMaxSiteDevices);
    return out;
  }
  // Both maps keep the first line that used a MAC or an address, so that a later clash can name
  // it.
  std::unordered_map<MacAddress, int> lineOf;
  std::unordered_map<std::uint32_t, std::pair<MacAddress, int>> addressAt;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const Record& record = records[r];
    const auto cell = [&](Column c) {
      // A row may be shorter than the headings: the cells it lacks read as empty and so plan
      // nothing.
      return at[c] >= 0 && at[c] < record.fields.size() ? Field(record.fields[at[c]]) : QString();
    };
    bool blank = true;
    for (const QString& f : record.fields) blank = blank && f.trimmed().isEmpty();
    if (blank) continue;
    const int line = record.line;
    if (record.unclosed) {
      // Cut short: whatever the field was to hold, and the lines after it, are not there.
      problem(line, QStringLiteral("a field in quotes is not closed before the file ends (the file cut short?)."));
      continue;
    }
    if (record.fields.size() > headings.size()) {
      // A separator inside a field that is not quoted: every field after it is in the wrong column.
      problem(line, QStringLiteral("it has %1 fields, more than the %2 headings (a separator in a field that is not "
                                   "in quotes?).")
                        .arg(record.fields.size())
                        .arg(headings.size()));
      continue;
    }
    const auto mac = MacAddress::Read(cell(kMac).toStdString());
    if (!mac) {
      problem(line, QStringLiteral("'%1' is not a MAC address.").arg(cell(kMac).left(40)));
      continue;
    }
    // emplace leaves the earlier entry in place when the MAC is there already, so first is the
    // line of the first use.
    if (const auto [first, added] = lineOf.emplace(*mac, line); !added) {
      problem(line, QStringLiteral("%1 is planned twice (also on line %2).")
                        .arg(QString::fromLatin1(mac->Text()))
                        .arg(first->second));
      continue;
    }
    ImportedDevice d;
    d.mac = *mac;
    d.label = cell(kLabel);
    // From here on a fault only clears good and reading goes on, so one pass reports everything
    // wrong with the row.
    bool good = true;
    if (d.label.size() > kMaxLabelLength) {
      problem(line, QStringLiteral("the label is longer than %1 characters.").arg(kMaxLabelLength));
      good = false;
    }
    // Each setting by its one reader; an empty cell plans nothing for it.
    const auto setting = [&](Column c, Setting which) -> PlannedSettings {
      const QString t = cell(c);
      if (t.isEmpty()) return {};
      Reading<PlannedSettings> read = ReadSetting(which, t);
      if (!read) {
        problem(line, QStringLiteral("the %1 '%2' %3.").arg(QLatin1String(kHeadings[c]), t.left(40), read.error));
        good = false;
        return {};
      }
      return *read.value;
    };
    d.planned.address = setting(kAddress, Setting::Address).address;
    d.planned.mask = setting(kMask, Setting::Mask).mask;
    d.planned.gateway = setting(kGateway, Setting::Gateway).gateway;
    if (d.planned.gateway && d.planned.gateway->IsUnspecified()) d.planned.gateway.reset();  // keeps, as in Alter
    // The device keeps its Software IP as text (an address, as a rule): any it can hold.
    d.planned.softwareIp = setting(kSoftwareIp, Setting::SoftwareIp).softwareIp;
    d.planned.softwarePort = setting(kSoftwarePort, Setting::SoftwarePort).softwarePort;
    d.planned.terminalId = setting(kTerminalId, Setting::TerminalId).terminalId;
    // Two devices are never planned onto one address.
    if (d.planned.address) {
      // Keyed by the address as a number, so differently written forms of one address would still
      // meet. A row refused for another reason takes its address as well, and a later clash with
      // it is reported too.
      if (const auto [first, added] = addressAt.emplace(d.planned.address->Number(), std::pair(d.mac, line)); !added) {
        problem(line, QStringLiteral("%1 is planned for %2 too (line %3).")
                          .arg(AddressText(*d.planned.address), QString::fromLatin1(first->second.first.Text()))
                          .arg(first->second.second));
        good = false;
      }
    }
    if (good) out.devices.push_back(d);
  }
  // One bad line empties the whole list, so a caller cannot take part of a plan by overlooking the
  // problems.
  if (!out.problems.isEmpty()) out.devices.clear();
  return out;
}

std::variant<PlanImport, QString> ReadPlanFile(const QString& path) {
  FileRead file = ReadRegularFile(path, kMaxPlanFileBytes);
  // These two troubles get a sentence of their own; whatever else kept the file from being read is
  // passed on in the reader's words.
  if (file.trouble == FileRead::Trouble::TooLarge) {
    return QStringLiteral("%1 is larger than any plan: nothing was imported.").arg(path);
  }
  if (file.trouble == FileRead::Trouble::Missing) {
    return QStringLiteral("%1 cannot be read: there is no file of that name.").arg(path);
  }
  if (!file) return file.why;
  return ReadPlanCsv(file.bytes);
}

void TakePlan(Site& site, const std::vector<ImportedDevice>& devices) {
  for (const ImportedDevice& d : devices) {
    // Looked up anew for each device, as push_back may move the vector and leave an earlier
    // pointer dangling.
    SiteDevice* s = site.Find(d.mac);
    if (!s) {
      site.devices.push_back(SiteDevice{d.mac, {}, {}, {}, std::nullopt});
      s = &site.devices.back();
    }
    if (!d.label.isEmpty()) s->label = d.label;
    // Replaced whole, unlike the label: a setting left empty in the import clears what was planned
    // for it before. Note and last-seen values of a known device stay.
    s->planned = d.planned;
  }
}

std::vector<SiteRow> SiteRows(const Site& site, const DeviceList& found) {
  // The rows point into both arguments, so site and found must outlive them and keep their device
  // lists unchanged meanwhile.
  std::vector<SiteRow> rows;
  std::unordered_map<MacAddress, const Device*> byMac;
  // emplace keeps the first device of a MAC, should the list hold it twice.
  for (const Device& d : found) byMac.emplace(d.Mac(), &d);
  for (const SiteDevice& s : site.devices) {
    const auto f = byMac.find(s.mac);
    const Device* device = f == byMac.end() ? nullptr : f->second;
    rows.push_back({&s, device, StateOf(&s, device)});
  }
  for (const Device& d : found) {
    if (!site.Find(d.Mac())) rows.push_back({nullptr, &d, StateOf(nullptr, &d)});
  }
  return rows;
}

QByteArray AsBuiltCsv(const Site& site, const DeviceList& found) {
  using Id = DeviceField::Id;
  // The device's own fields under the headings every output gives them.
  constexpr Id kHas[] = {Id::Address, Id::Mask, Id::Gateway, Id::SoftwareIp, Id::SoftwarePort, Id::TerminalId};
  const auto heading = [](Id id) { return QString::fromLatin1(FieldOf(id).heading); };
  // Each line below must add its fields in this same order: four here, the six of kHas, then four
  // more, 14 in all.
  QStringList headings{QStringLiteral("Label"), heading(Id::Mac), heading(Id::Model), QStringLiteral("State")};
  for (const Id id : kHas) headings << heading(id);
  headings << QStringLiteral("Planned IP Address") << QStringLiteral("Last seen") << QStringLiteral("Interface")
           << QStringLiteral("Note");
  std::vector<QStringList> lines{headings};
  for (const SiteRow& row : SiteRows(site, found)) {
    // What it has: as found now, else as last seen.
    const DeviceRecord* r = row.found                                ? &row.found->record
                            : (row.planned && row.planned->lastSeen) ? &row.planned->lastSeen->record
                                                                     : nullptr;
    // The conditional makes a temporary optional, as its two sides differ in type; binding it to
    // this reference keeps it alive to the end of the loop body.
    const std::optional<LastSeen>& seen = row.planned ? row.planned->lastSeen : std::nullopt;
    QStringList line{row.planned ? row.planned->label : QString(), QString::fromLatin1(row.Mac().Text()),
                     r ? FieldText(*r, Id::Model) : QString(), row.state.Text()};
    for (const Id id : kHas) line << (r ? FieldText(*r, id) : QString());
    // The planned address stands beside the one the device has; for a missing device the latter
    // comes from its last-seen record, and State tells the two cases apart.
    line << (row.planned && row.planned->planned.address ? AddressText(*row.planned->planned.address) : QString())
         << (seen ? seen->time.toString(Qt::ISODate) : QString()) << (seen ? seen->interfaceName : QString())
         << (row.planned ? row.planned->note : QString());
    lines.push_back(line);
  }
  return CsvFile(lines);
}

}  // namespace dorix
