/*
 * Reads and writes the site's JSON file. ReadSite checks in order the size, the JSON, keys given
 * twice, the format name and the version, and only then reads devices and changes; the helpers
 * that read values throw Refused, which ReadSite catches and turns into a reason, so a caller gets
 * a complete site or none. WriteSite puts out the keys these readers look for, so a change to one
 * side needs the other changed too. OpenSiteFile and SaveSiteFile add the disk, and both hold to
 * the same size limit.
 */
#include "site/SiteFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <optional>
#include <unordered_map>
#include <vector>

#include "devices/DeviceFields.h"
#include "devices/NetworkRules.h"
#include "journal/JournalLines.h"
#include "platform/DeviceText.h"
#include "platform/Errors.h"
#include "platform/FileNames.h"
#include "platform/ReadFile.h"
#include "platform/SaveFile.h"
#include "protocol/Wire.h"

namespace dorix {
namespace {

// Refusals travel as this inside the reader: what was refused, in one sentence.
struct Refused {
  QString why;
};

QString Quoted(const QString& text) {
  // A refused text is named, but never a page of it.
  return u'\'' + (text.size() > 40 ? text.left(40) + QStringLiteral("...") : text) + u'\'';
}

// A text of the file: no text holds a NUL, which many a program reads as its end.
QString StringOf(const QJsonValue& v, const char* key, const QString& where) {
  if (!v.isString()) throw Refused{QStringLiteral("%1: \"%2\" must be a text").arg(where, QLatin1String(key))};
  QString text = v.toString();
  if (text.contains(QChar(0))) {
    throw Refused{QStringLiteral("%1: \"%2\" holds a NUL character").arg(where, QLatin1String(key))};
  }
  return text;
}

QString TextOf(const QJsonObject& o, const char* key, qsizetype max, const QString& where, bool required = false) {
  const QJsonValue v = o.value(QLatin1String(key));
  // A key left out means an empty text, unless it is required: then the undefined value goes on to
  // StringOf, which refuses it. A null is refused in either case, as it is no text.
  if (v.isUndefined() && !required) return {};
  const QString text = StringOf(v, key, where);
  if (text.size() > max) {
    throw Refused{QStringLiteral("%1: \"%2\" is longer than %3 characters").arg(where, QLatin1String(key)).arg(max)};
  }
  return text;
}

std::optional<Ipv4Address> AddressOf(const QJsonObject& o, const char* key, const QString& where) {
  const QJsonValue v = o.value(QLatin1String(key));
  // Absent and null both mean that no address is given. Anything else must be a text that reads as
  // an address, so a number is refused rather than ignored.
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  const auto a = v.isString() ? Ipv4Address::Read(v.toString().toStdString()) : std::nullopt;
  if (!a) throw Refused{QStringLiteral("%1: \"%2\" is not an IPv4 address").arg(where, QLatin1String(key))};
  return a;
}

std::optional<std::uint16_t> NumberOf(const QJsonObject& o, const char* key, const QString& where) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  // A value that is no number reads as -1.
  const double n = v.toDouble(-1);
  // The order matters: the range is tested before the cast to int, which is undefined for a double
  // that int cannot hold. The last test refuses fractions: 80.5 casts to 80, which differs.
  if (!v.isDouble() || n < 0 || n > 65535 || n != static_cast<double>(static_cast<int>(n))) {
    throw Refused{QStringLiteral("%1: \"%2\" must be a number from 0 to 65535").arg(where, QLatin1String(key))};
  }
  return static_cast<std::uint16_t>(n);
}

// A planned setting given as a text, by the setting's one reader.
PlannedSettings SettingOf(const QJsonObject& o, const char* key, Setting setting, const QString& where) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return {};
  // The result has the one setting asked for filled in, and the caller picks that member. The
  // rules are those ReadPlanCsv applies to the same settings, so a plan is judged alike from
  // either kind of file.
  Reading<PlannedSettings> read = ReadSetting(setting, StringOf(v, key, where));
  if (!read) {
    throw Refused{
        QStringLiteral("%1: \"%2\" '%3' %4").arg(where, QLatin1String(key), v.toString().left(40), read.error)};
  }
  return *read.value;
}

std::optional<std::string> DeviceTextOf(const QJsonObject& o, const char* key, std::size_t width,
                                        const QString& where) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  const auto bytes = DeviceBytes(StringOf(v, key, where));
  // The width is measured on the converted bytes, not on the JSON text, since it is the room the
  // device's record has for the field.
  if (!bytes || bytes->size() > width) {
    throw Refused{QStringLiteral("%1: \"%2\" is not a text a device can hold (at most %3 characters of its set)")
                      .arg(where, QLatin1String(key))
                      .arg(width)};
  }
  return bytes;
}

// A device's record as last seen, under the keys every output uses; the MAC is the device's own.
QJsonObject Settings(const DeviceRecord& r) {
  QJsonObject o = RecordJson(r);
  // Left out so that the file names each MAC once; ReadDevice fills it in again from the device.
  o.remove(QLatin1String(FieldOf(DeviceField::Id::Mac).key));
  return o;
}

// Reads one entry of "devices", throwing Refused at the first thing wrong. Only "mac" is required;
// label, note, "planned" and "lastSeen" may be missing. The text in where leads each message, as
// in "Device 3, planned: ...", so the entry can be found in the file.
SiteDevice ReadDevice(const QJsonValue& value, const QString& where) {
  if (!value.isObject()) throw Refused{where + QStringLiteral(": not an object")};
  const QJsonObject o = value.toObject();
  SiteDevice d;
  const QString mac = TextOf(o, "mac", 64, where, true);
  const auto read = MacAddress::Read(mac.toStdString());
  if (!read) throw Refused{QStringLiteral("%1: %2 is not a MAC address").arg(where, Quoted(mac))};
  d.mac = *read;
  d.label = TextOf(o, "label", kMaxLabelLength, where);
  d.note = TextOf(o, "note", kMaxNoteLength, where);
  if (const QJsonValue p = o.value(QLatin1String("planned")); !p.isUndefined() && !p.isNull()) {
    if (!p.isObject()) throw Refused{where + QStringLiteral(": \"planned\" is not an object")};
    const QJsonObject planned = p.toObject();
    const QString at = where + QStringLiteral(", planned");
    // A plan is to be sent: each setting keeps the rule it has wherever it is read.
    d.planned.address = SettingOf(planned, "address", Setting::Address, at).address;
    d.planned.mask = SettingOf(planned, "mask", Setting::Mask, at).mask;
    d.planned.gateway = SettingOf(planned, "gateway", Setting::Gateway, at).gateway;
    d.planned.softwareIp = SettingOf(planned, "softwareIp", Setting::SoftwareIp, at).softwareIp;
    // In the file the port and the terminal ID are JSON numbers, so they are read as such and not
    // through the text reader used above.
    d.planned.softwarePort = NumberOf(planned, "softwarePort", at);
    d.planned.terminalId = NumberOf(planned, "terminalId", at);
  }
  if (const QJsonValue s = o.value(QLatin1String("lastSeen")); !s.isUndefined() && !s.isNull()) {
    if (!s.isObject()) throw Refused{where + QStringLiteral(": \"lastSeen\" is not an object")};
    const QJsonObject seen = s.toObject();
    const QString at = where + QStringLiteral(", lastSeen");
    LastSeen l;
    // The time is required once "lastSeen" is there: a record without it could not be compared
    // with another when two sites are merged.
    l.time = QDateTime::fromString(TextOf(seen, "time", 64, at, true), Qt::ISODate);
    if (!l.time.isValid()) throw Refused{at + QStringLiteral(": \"time\" is not a date and time")};
    // A time without its offset from UTC would be read as whatever zone the reader is in.
    if (l.time.timeSpec() == Qt::LocalTime) {
      throw Refused{at + QStringLiteral(": \"time\" has no offset from UTC (such as +01:00 or Z)")};
    }
    l.record.mac = d.mac;
    // What was last seen is a report, not a plan, so it need only be an address and is not held to
    // the rules for planned settings. Keys left out take the default value.
    l.record.address = AddressOf(seen, "address", at).value_or(Ipv4Address());
    l.record.mask = AddressOf(seen, "mask", at).value_or(Ipv4Address());
    l.record.gateway = AddressOf(seen, "gateway", at).value_or(Ipv4Address());
    l.record.softwareIp = DeviceTextOf(seen, "softwareIp", wire::record::kSoftwareIpWidth, at).value_or(std::string());
    l.record.softwarePort = NumberOf(seen, "softwarePort", at).value_or(0);
    l.record.terminalId = NumberOf(seen, "terminalId", at).value_or(0);
    l.record.modelName = DeviceTextOf(seen, "model", wire::record::kModelNameWidth, at).value_or(std::string());
    l.record.webPort = NumberOf(seen, "webPort", at).value_or(0);
    l.interfaceName = TextOf(seen, "interface", kMaxLabelLength, at);
    d.lastSeen = l;
  }
  return d;
}

// The members of every object in the value: what the file gives, less the keys it gave twice
// in one object (Qt's reader keeps the last of them).
qsizetype Members(const QJsonValue& v) {
  qsizetype n = 0;
  if (v.isObject()) {
    const QJsonObject o = v.toObject();
    // An object counts its own keys and then those inside their values; a list adds only what its
    // items hold. For {"a":{"b":1},"c":[{"d":2}]} that is 4.
    n += o.size();
    for (auto i = o.begin(); i != o.end(); ++i) n += Members(i.value());
  } else if (v.isArray()) {
    for (const QJsonValue& item : v.toArray()) n += Members(item);
  }
  return n;
}

// Walks JSON that Qt's reader took: each key, as the text writes it, with the keys before it in
// its object. Gives the first key given twice in one object, or nothing; and counts every key.
struct KeyScan {
  qsizetype keys = 0;
  std::optional<QByteArray> twice;
};
// Leans on the JSON having been parsed without error: a colon outside a text then follows a key,
// and brackets match. On other input the result would mean nothing.
KeyScan ScanKeys(const QByteArray& json) {
  KeyScan scan;
  std::vector<std::optional<QSet<QByteArray>>> open;  // per open object its keys; nothing for a list
  QByteArray last;                                    // the last text read, quotes and escapes kept
  for (qsizetype i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '"') {
      const qsizetype start = i;
      for (++i; i < json.size() && json[i] != '"'; ++i) {
        // Steps over the character after a backslash, so an escaped quote does not end the text.
        // Braces and colons inside texts are passed over by this loop as well.
        if (json[i] == '\\') ++i;
      }
      last = json.mid(start, i - start + 1);
    } else if (c == '{') {
      open.emplace_back(QSet<QByteArray>());
    } else if (c == '[') {
      // Lists take a place on the stack too, so that a closing bracket of either kind removes its
      // own opening one.
      open.emplace_back(std::nullopt);
    } else if ((c == '}' || c == ']') && !open.empty()) {
      open.pop_back();
    } else if (c == ':') {
      // The text read last is the key of this colon. Counting goes on after a repeat is found,
      // though the keys are then no longer collected.
      ++scan.keys;
      if (!open.empty() && open.back() && !scan.twice) {
        if (open.back()->contains(last)) scan.twice = last;
        open.back()->insert(last);
      }
    }
  }
  return scan;
}

// A journal line as the object it is, for the site's list of changes.
QJsonObject LineObject(const QByteArray& line) { return QJsonDocument::fromJson(line).object(); }

// The site's changes: each change's journal line, followed by the lines of its latest answer and
// verdict (docs/journal-format.md), read as strictly as the journal reads them.
std::vector<JournalEntry> ReadChanges(const QJsonValue& value) {
  if (value.isUndefined()) return {};
  if (!value.isArray()) throw Refused{QStringLiteral("Its \"changes\" are not a list.")};
  const QJsonArray lines = value.toArray();
  // A change has at most three lines when written: itself, its answer and its verdict. With 5000
  // changes that makes 15000 lines, and a longer list is refused before any line is read.
  if (static_cast<std::size_t>(lines.size()) > 3 * kMaxSiteChanges) {
    throw Refused{QStringLiteral("It lists %1 changes' lines; a site holds %2 changes at most.")
                      .arg(lines.size())
                      .arg(kMaxSiteChanges)};
  }
  std::vector<JournalEntry> changes;
  // Maps an id to a position in changes, not to a pointer, since the vector may move as it grows.
  std::unordered_map<QString, std::size_t> index;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString where = QStringLiteral("Change line %1").arg(i + 1);
    if (!lines.at(i).isObject()) throw Refused{where + QStringLiteral(": not an object")};
    // The journal's reader takes lines of bytes, so the object is written out again in compact
    // form, without line breaks.
    const QByteArray line = QJsonDocument(lines.at(i).toObject()).toJson(QJsonDocument::Compact);
    const LineRead read = ReadJournalLine(line, changes.empty() ? nullptr : &changes.back());
    if (auto* entry = std::get_if<JournalEntry>(&read.line)) {
      // The current size is the position the entry is about to get, so this must come before
      // push_back.
      if (!index.emplace(entry->id, changes.size()).second) {
        throw Refused{QStringLiteral("%1: the change %2 is listed twice").arg(where, entry->id)};
      }
      changes.push_back(std::move(*entry));
    } else if (const auto* answer = std::get_if<LineRead::Answer>(&read.line)) {
      // The change must have been listed already, so the order of lines in the file matters. A
      // second answer to the same change replaces the first.
      const auto at = index.find(answer->id);
      if (at == index.end()) throw Refused{QStringLiteral("%1: an answer to no change listed before it").arg(where)};
      changes[at->second].answer = answer->answer;
    } else if (const auto* verdict = std::get_if<LineRead::Verdict>(&read.line)) {
      const auto at = index.find(verdict->id);
      if (at == index.end()) throw Refused{QStringLiteral("%1: a verdict on no change listed before it").arg(where)};
      changes[at->second].verdict = verdict->verdict;
    } else {
      throw Refused{
          QStringLiteral("%1: %2").arg(where, read.why.isEmpty() ? QStringLiteral("not a change") : read.why)};
    }
  }
  // The count of lines above is a coarse limit: 5001 changes without answers pass it, as 5001 is
  // under 15000, and are refused here.
  if (changes.size() > kMaxSiteChanges) {
    throw Refused{
        QStringLiteral("It lists %1 changes; a site holds %2 at most.").arg(changes.size()).arg(kMaxSiteChanges)};
  }
  return changes;
}

QJsonArray WriteChanges(const std::vector<JournalEntry>& changes) {
  QJsonArray lines;
  for (const JournalEntry& e : changes) {
    // The change goes first, as ReadChanges refuses an answer or a verdict whose change it has not
    // met yet.
    lines.append(LineObject(ChangeLine(e)));
    if (e.answer) lines.append(LineObject(AnswerLine(e.id, *e.answer)));
    if (e.verdict) lines.append(LineObject(VerdictLine(e.id, *e.verdict)));
  }
  return lines;
}

SiteRead TooLarge() {
  return {std::nullopt,
          QStringLiteral("It is larger than %1 MiB, more than any site holds.").arg(kMaxSiteFileBytes >> 20)};
}

}  // namespace

SiteRead ReadSite(const QByteArray& bytes) {
  if (bytes.size() > kMaxSiteFileBytes) return TooLarge();
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError) {
    return {std::nullopt, QStringLiteral("It is not a site file: %1 at byte %2 (cut short, or not JSON).")
                              .arg(error.errorString())
                              .arg(error.offset)};
  }
  const QJsonObject root = document.object();
  // A key given twice in one object is refused: which of the two would be meant?
  if (const KeyScan keys = ScanKeys(bytes);
      keys.twice || keys.keys != Members(document.isArray() ? QJsonValue(document.array()) : QJsonValue(root))) {
    return {
        std::nullopt,
        keys.twice
            ? QStringLiteral("It gives the key %1 twice in one object.").arg(QString::fromUtf8(keys.twice->left(60)))
            : QStringLiteral("It gives a key twice in one object.")};
  }
  if (!document.isObject() || root.value(QLatin1String("format")).toString() != QLatin1String(kSiteFormat)) {
    return {std::nullopt, QStringLiteral("It is not a DORIX Search site file.")};
  }
  const QJsonValue version = root.value(QLatin1String("version"));
  // toInt gives 0 for a number that is not whole, so 1.5 is compared with 0 and refused here.
  if (!version.isDouble() || version.toDouble() != static_cast<double>(version.toInt())) {
    return {std::nullopt, QStringLiteral("Its format version is missing or not a number.")};
  }
  // A newer file is refused rather than read in part, since saving it again would lose whatever
  // this version does not know.
  if (version.toInt() > kSiteVersion) {
    return {std::nullopt, QStringLiteral("It was written by a newer DORIX Search (site format version %1); this one "
                                         "reads version %2.")
                              .arg(version.toInt())
                              .arg(kSiteVersion)};
  }
  if (version.toInt() < 1)
    return {std::nullopt, QStringLiteral("Its format version %1 does not exist.").arg(version.toInt())};
  try {
    Site site;
    site.name = TextOf(root, "name", kMaxSiteNameLength, QStringLiteral("The site"));
    const QJsonValue list = root.value(QLatin1String("devices"));
    if (!list.isArray()) throw Refused{QStringLiteral("Its \"devices\" are not a list.")};
    const QJsonArray devices = list.toArray();
    if (static_cast<std::size_t>(devices.size()) > kMaxSiteDevices) {
      throw Refused{
          QStringLiteral("It lists %1 devices; a site holds %2 at most.").arg(devices.size()).arg(kMaxSiteDevices)};
    }
    // Keeps the position of each MAC's first entry for the message; positions count from 0 here
    // and from 1 in what the user reads.
    std::unordered_map<MacAddress, qsizetype> seen;
    for (qsizetype i = 0; i < devices.size(); ++i) {
      const QString where = QStringLiteral("Device %1").arg(i + 1);
      SiteDevice d = ReadDevice(devices.at(i), where);
      const auto [first, added] = seen.emplace(d.mac, i);
      if (!added) {
        throw Refused{QStringLiteral("%1: %2 is listed twice (also device %3).")
                          .arg(where, QString::fromLatin1(d.mac.Text()))
                          .arg(first->second + 1)};
      }
      site.devices.push_back(std::move(d));
    }
    // Files of version 1 are read without changes, and the site starts with an empty list of them.
    if (version.toInt() >= 2) site.changes = ReadChanges(root.value(QLatin1String("changes")));
    return {std::move(site), {}};
  } catch (const Refused& r) {
    // Some refusals are whole sentences with their full stop and others are not; each leaves here
    // with one. The partly filled site ended with the try block.
    return {std::nullopt, r.why.endsWith(u'.') ? r.why : r.why + u'.'};
  }
}

// Puts the site in the form ReadSite takes. The version written is the current one, whatever
// version the site was read from.
QByteArray WriteSite(const Site& site) {
  QJsonArray devices;
  for (const SiteDevice& d : site.devices) {
    QJsonObject o{{"mac", QString::fromLatin1(d.mac.Text())}, {"label", d.label}, {"note", d.note}};
    QJsonObject planned;
    const PlannedSettings& p = d.planned;
    // A setting without a plan gets no key, and its absence reads back as nothing planned.
    // "planned" itself is written even when empty.
    if (p.address) planned["address"] = QString::fromStdString(p.address->Text());
    if (p.mask) planned["mask"] = QString::fromStdString(p.mask->Text());
    if (p.gateway) planned["gateway"] = QString::fromStdString(p.gateway->Text());
    if (p.softwareIp) planned["softwareIp"] = DeviceText(*p.softwareIp);
    if (p.softwarePort) planned["softwarePort"] = *p.softwarePort;
    if (p.terminalId) planned["terminalId"] = *p.terminalId;
    o["planned"] = planned;
    // A device never seen gets no "lastSeen" key, which ReadDevice takes as no last-seen values.
    if (d.lastSeen) {
      QJsonObject seen = Settings(d.lastSeen->record);
      // To the millisecond where the time has them, so that it reads back the same.
      seen["time"] = d.lastSeen->time.toString(d.lastSeen->time.time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
      seen["interface"] = d.lastSeen->interfaceName;
      o["lastSeen"] = seen;
    }
    devices.append(o);
  }
  const QJsonObject root{{"format", QLatin1String(kSiteFormat)},
                         {"version", kSiteVersion},
                         {"name", site.name},
                         {"devices", devices},
                         {"changes", WriteChanges(site.changes)}};
  const QJsonDocument document(root);
  QByteArray bytes = document.toJson(QJsonDocument::Indented);
  // The indentation of a large site is a good part of its size: left out rather than written
  // past what the reader takes.
  if (bytes.size() > kMaxSiteFileBytes) bytes = document.toJson(QJsonDocument::Compact);
  return bytes;
}

SiteRead OpenSiteFile(const QString& path) {
  FileRead file = ReadRegularFile(path, kMaxSiteFileBytes);
  // Gives the same words as ReadSite does for too many bytes, whichever of the two notices it.
  if (file.trouble == FileRead::Trouble::TooLarge) return TooLarge();
  if (!file) return {std::nullopt, file.why};
  return ReadSite(file.bytes);
}

QByteArray SaveSiteFile(const QString& path, const Site& site) {
  // The bytes are made and measured before the file is touched, so a site too large leaves the old
  // file as it was. WriteSite has already dropped the indentation if that was what went over the
  // limit.
  const QByteArray bytes = WriteSite(site);
  if (bytes.size() > kMaxSiteFileBytes) {
    throw Exception(QStringLiteral("The site could not be saved to %1: it would take %2 bytes, more than the %3 MiB "
                                   "a site file may hold, and could not be opened again. The file is as it was; "
                                   "shorter notes or a site split in two fit.")
                        .arg(path)
                        .arg(bytes.size())
                        .arg(kMaxSiteFileBytes >> 20)
                        .toStdString());
  }
  SaveFileAtomically(path, bytes, QStringLiteral("The site"));
  // These are the very bytes handed over for writing, so a caller can keep them and later tell
  // whether the file still holds them.
  return bytes;
}

}  // namespace dorix
