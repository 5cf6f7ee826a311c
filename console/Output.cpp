/*
 * Turns devices, address plans and site checks into the text tables and the JSON that the commands
 * print. Table cells and the lines around the tables go through TerminalText, so that control and
 * reordering characters do not act on the terminal; a JSON object becomes bytes in JsonBytes.
 * TextTable lays out the tables of the three text functions, and DeviceJson serves both the device
 * list and the site check. Nothing is written here: the results go back to the caller.
 */
#include "console/Output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "devices/DeviceFields.h"
#include "devices/NetworkRules.h"
#include "platform/DeviceText.h"
#include "watch/SafeText.h"

namespace dorix::console {
namespace {

// The marks that reorder text on screen: embeddings, overrides and isolates.
bool ReordersText(char16_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// A default QJsonValue is null, not undefined, so the key stays in the object; Qt would leave out
// a key whose value is undefined.
QJsonValue OrNull(const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }

QJsonValue AddressOrNull(const std::optional<Ipv4Address>& a) { return a ? QJsonValue(AddressText(*a)) : QJsonValue(); }

QJsonObject InterfaceJson(const LocalAddress& a) {
  return {{QStringLiteral("interface"), a.adapter},
          {QStringLiteral("address"), AddressText(a.ip)},
          {QStringLiteral("mask"), AddressText(a.mask)}};
}

QJsonArray Texts(const QStringList& texts) { return QJsonArray::fromStringList(texts); }

// Each setting can be absent on its own and is then written as null, so the object has the same
// six keys for every device.
QJsonObject PlannedJson(const PlannedSettings& p) {
  return {{QStringLiteral("address"), AddressOrNull(p.address)},
          {QStringLiteral("mask"), AddressOrNull(p.mask)},
          {QStringLiteral("gateway"), AddressOrNull(p.gateway)},
          {QStringLiteral("softwareIp"), p.softwareIp ? QJsonValue(DeviceText(*p.softwareIp)) : QJsonValue()},
          {QStringLiteral("softwarePort"), p.softwarePort ? QJsonValue(*p.softwarePort) : QJsonValue()},
          {QStringLiteral("terminalId"), p.terminalId ? QJsonValue(*p.terminalId) : QJsonValue()}};
}

// These keys are part of the JSON that CheckJson gives, and its summary spells the same four again
// by hand: a change to one has to be made in both places.
const char* StateKey(SiteState::Kind kind) {
  switch (kind) {
    case SiteState::Kind::AsPlanned: return "asPlanned";
    case SiteState::Kind::Differs: return "differs";
    case SiteState::Kind::Missing: return "missing";
    case SiteState::Kind::NotInSite: return "notInSite";
  }
  return "";
}

}  // namespace

// Each bad character is replaced by exactly one U+FFFD, never removed. Line feeds and tabs are
// control characters too and are replaced with the rest, so text of several lines belongs in
// TerminalLines.
QString TerminalText(const QString& text) {
  QString shown = WellFormedText(text);
  for (QChar& c : shown) {
    if (c.category() == QChar::Other_Control || ReordersText(c.unicode())) c = QChar(QChar::ReplacementCharacter);
  }
  return shown;
}

QString TerminalLines(const QString& text) {
  // The line feeds are taken out before TerminalText could replace them, and put back afterwards.
  QStringList lines = text.split(u'\n');
  for (QString& line : lines) line = TerminalText(line);
  return lines.join(u'\n');
}

// Works in two passes: the first cleans the cells and finds the widest of each column, heading
// included; the second pads. A column whose longest cell has 5 characters is filled to 7, which
// leaves at least two blanks before the next. The cleaning comes before the measuring, so that the
// width is that of the text shown. Cells beyond the last heading are ignored, and a row may be
// shorter than the headings.
QString TextTable(const QStringList& headings, const std::vector<QStringList>& rows) {
  std::vector<QStringList> lines{headings};
  lines.insert(lines.end(), rows.begin(), rows.end());
  std::vector<qsizetype> widths(static_cast<std::size_t>(headings.size()), 0);
  for (QStringList& line : lines) {
    for (qsizetype c = 0; c < line.size() && c < headings.size(); ++c) {
      line[c] = TerminalText(line[c]);
      widths[static_cast<std::size_t>(c)] = std::max(widths[static_cast<std::size_t>(c)], line[c].size());
    }
  }
  QString text;
  for (const QStringList& line : lines) {
    QString out;
    for (qsizetype c = 0; c < line.size() && c < headings.size(); ++c) {
      // The last column is not padded. An empty last cell still leaves the padding of the column
      // before it, which is why trailing blanks are cut below.
      out += c + 1 < headings.size() ? line[c].leftJustified(widths[static_cast<std::size_t>(c)] + 2) : line[c];
    }
    while (out.endsWith(u' ')) out.chop(1);
    text += out + u'\n';
  }
  return text;
}

QByteArray JsonBytes(const QJsonObject& object) {
  return TerminalSafeJson(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// Adds to the object that RecordJson makes, so a key inserted here must not be one that RecordJson
// uses: insert would replace its value. The notes have the same five keys for each device, with
// null or an empty array where there is nothing to say.
QJsonObject DeviceJson(const Device& d) {
  const DeviceRecord& r = d.record;
  QJsonArray answeredOn;
  for (const LocalAddress& a : d.answeredOn) answeredOn.append(InterfaceJson(a));
  QJsonArray others;
  for (const Ipv4Address a : d.otherAddresses) others.append(AddressText(a));
  const DeviceNotes& n = d.notes;
  QJsonObject o = RecordJson(r);
  o.insert(QStringLiteral("answeredOn"), answeredOn);
  o.insert(QStringLiteral("heardOn"), d.heardOn ? QJsonValue(InterfaceJson(*d.heardOn)) : QJsonValue());
  o.insert(QStringLiteral("otherAddresses"), others);
  o.insert(QStringLiteral("notes"), QJsonObject{{QStringLiteral("answered"), OrNull(n.answered)},
                                                {QStringLiteral("address"), Texts(n.addressProblems)},
                                                {QStringLiteral("mac"), OrNull(n.macProblem)},
                                                {QStringLiteral("sinceLastSearch"), OrNull(n.sinceLast)},
                                                {QStringLiteral("site"), Texts(n.site)}});
  return o;
}

// Keeps the order of the list; without devices the format and version still frame an empty array.
QJsonObject DevicesJson(const DeviceList& devices) {
  QJsonArray list;
  for (const Device& d : devices) list.append(DeviceJson(d));
  return {{QStringLiteral("format"), QLatin1String(kDevicesFormat)},
          {QStringLiteral("version"), kJsonVersion},
          {QStringLiteral("devices"), list}};
}

QString DevicesText(const DeviceList& devices) {
  const QStringList headings = FieldHeadings();
  std::vector<QStringList> rows;
  QStringList notes;
  for (const Device& d : devices) {
    rows.push_back(FieldTexts(d.record));
    const QString mac = QString::fromLatin1(d.Mac().Text());
    // Only address and MAC problems are printed below the table; the other notes appear in
    // DeviceJson alone. Each line starts with the MAC, so that it can be matched to its row.
    QStringList warnings = d.notes.addressProblems;
    if (!d.notes.macProblem.isEmpty()) warnings << d.notes.macProblem;
    for (const QString& w : warnings) notes << TerminalText(mac + QStringLiteral(": ") + w);
  }
  QString text = TextTable(headings, rows);
  if (!notes.isEmpty()) text += u'\n' + notes.join(u'\n') + u'\n';
  return text;
}

// Serves both the preview and the outcome of a plan: `result` is null for the preview, and the
// last column changes its heading and content accordingly. `labels` and the verdicts belong to
// plan.rows by index, and both may be shorter than it.
QString PlanText(const AddressPlan& plan, const std::vector<QString>& labels, const PlanResult* result) {
  const QStringList headings{QStringLiteral("MAC Address"),
                             QStringLiteral("Label"),
                             QStringLiteral("Model Name"),
                             QStringLiteral("IP Address"),
                             QStringLiteral("New IP Address"),
                             QStringLiteral("Subnet mask"),
                             QStringLiteral("Gateway"),
                             QStringLiteral("Software IP"),
                             QStringLiteral("Software Port"),
                             QStringLiteral("Terminal ID"),
                             result ? QStringLiteral("Result") : QStringLiteral("To be sent")};
  std::vector<QStringList> rows;
  for (std::size_t i = 0; i < plan.rows.size(); ++i) {
    const PlanRow& r = plan.rows[i];
    const auto& s = r.settings;
    QString outcome;
    if (result) {
      // The bound is tested before the verdict is looked at. A row without a verdict shows why it
      // was not planned instead.
      outcome = i < result->verdicts.size() && result->verdicts[i] ? result->verdicts[i]->Text() : r.notPlanned;
    } else {
      outcome = s ? QStringLiteral("Would be sent") : r.notPlanned;
    }
    // The cells follow the order of the headings. The label has to stay at index 1, where the code
    // below looks for it and removes it.
    rows.push_back({QString::fromLatin1(r.device.Mac().Text()), i < labels.size() ? labels[i] : QString(),
                    DeviceText(r.device.record.modelName), AddressText(r.device.Address()),
                    s ? AddressText(s->address) : QString(), s ? AddressText(s->mask) : QString(),
                    s ? AddressText(s->gateway) : QString(), s ? DeviceText(s->softwareIp) : QString(),
                    s ? QString::number(s->softwarePort) : QString(), s ? QString::number(s->terminalId) : QString(),
                    outcome});
  }
  // What the rows' notes say (an address that could not be checked on the links), a line each.
  QString notes;
  for (const PlanRow& r : plan.rows) {
    if (!r.note.isEmpty())
      notes += TerminalText(QString::fromLatin1(r.device.Mac().Text()) + QStringLiteral(": ") + r.note) + u'\n';
  }
  // A plan of no labels (one device's change) shows no Label column.
  if (std::all_of(rows.begin(), rows.end(), [](const QStringList& r) { return r[1].isEmpty(); })) {
    // Heading and cells lose the same index, so the columns stay aligned. all_of also holds for no
    // rows, so an empty plan shows no Label heading either.
    QStringList shown = headings;
    shown.removeAt(1);
    for (QStringList& r : rows) r.removeAt(1);
    return TextTable(shown, rows) + notes;
  }
  return TextTable(headings, rows) + notes;
}

QString CheckText(const QString& siteName, const std::vector<CheckedDevice>& devices) {
  const QStringList headings{QStringLiteral("Label"),      QStringLiteral("MAC Address"),
                             QStringLiteral("Model Name"), QStringLiteral("Planned IP Address"),
                             QStringLiteral("IP Address"), QStringLiteral("State")};
  std::vector<QStringList> rows;
  // Either half of a row can be absent: without `planned` the label and the planned address stay
  // blank, without `found` the model and the current address do.
  for (const CheckedDevice& c : devices) {
    const SiteRow& r = c.row;
    QString state = r.state.Text();
    if (c.movedFrom) state += QStringLiteral("; moved from %1").arg(AddressText(*c.movedFrom));
    rows.push_back({r.planned ? r.planned->label : QString(), QString::fromLatin1(r.Mac().Text()),
                    r.found ? DeviceText(r.found->record.modelName) : QString(),
                    r.planned && r.planned->planned.address ? AddressText(*r.planned->planned.address) : QString(),
                    r.found ? AddressText(r.found->Address()) : QString(), state});
  }
  return TerminalText(QStringLiteral("Site: %1").arg(siteName)) + u'\n' + TextTable(headings, rows);
}

QJsonObject CheckJson(const QString& siteName, const std::vector<CheckedDevice>& devices) {
  QJsonArray list;
  int counts[4] = {};
  int moved = 0;
  for (const CheckedDevice& c : devices) {
    const SiteRow& r = c.row;
    // The kind's number is the index, so `counts` needs a place for each SiteState::Kind. A moved
    // device is counted under its state and again in `moved`: one device that is as planned but
    // has moved adds 1 to both, so the summary's numbers can add up to more than the devices.
    ++counts[static_cast<int>(r.state.kind)];
    if (c.movedFrom) ++moved;
    QJsonValue lastSeen;
    // The two arms differ in type, so the conditional makes a temporary optional; the const
    // reference keeps it alive through the block. Without a plan, or without a sighting in it,
    // lastSeen stays null.
    if (const auto& seen = r.planned ? r.planned->lastSeen : std::nullopt) {
      lastSeen = QJsonObject{{QStringLiteral("time"), seen->time.toString(Qt::ISODate)},
                             {QStringLiteral("address"), AddressText(seen->record.address)},
                             {QStringLiteral("interface"), OrNull(seen->interfaceName)}};
    }
    list.append(QJsonObject{
        {QStringLiteral("mac"), QString::fromLatin1(r.Mac().Text())},
        {QStringLiteral("label"), r.planned ? OrNull(r.planned->label) : QJsonValue()},
        {QStringLiteral("note"), r.planned ? OrNull(r.planned->note) : QJsonValue()},
        {QStringLiteral("state"), QLatin1String(StateKey(r.state.kind))},
        {QStringLiteral("stateText"), r.state.Text()},
        {QStringLiteral("differences"), Texts(r.state.differences)},
        {QStringLiteral("planned"), r.planned ? QJsonValue(PlannedJson(r.planned->planned)) : QJsonValue()},
        {QStringLiteral("found"), r.found ? QJsonValue(DeviceJson(*r.found)) : QJsonValue()},
        {QStringLiteral("lastSeen"), lastSeen},
        {QStringLiteral("movedFrom"), AddressOrNull(c.movedFrom)},
    });
  }
  using K = SiteState::Kind;
  return {{QStringLiteral("format"), QLatin1String(kCheckFormat)},
          {QStringLiteral("version"), kJsonVersion},
          {QStringLiteral("site"), siteName},
          {QStringLiteral("summary"), QJsonObject{{QStringLiteral("asPlanned"), counts[static_cast<int>(K::AsPlanned)]},
                                                  {QStringLiteral("differs"), counts[static_cast<int>(K::Differs)]},
                                                  {QStringLiteral("missing"), counts[static_cast<int>(K::Missing)]},
                                                  {QStringLiteral("notInSite"), counts[static_cast<int>(K::NotInSite)]},
                                                  {QStringLiteral("moved"), moved}}},
          {QStringLiteral("devices"), list}};
}

}  // namespace dorix::console
