/*
 * Turns a device's record into the texts, JSON values and table lines that the outputs share.
 * FieldText and FieldJson convert one field; the functions for a whole record walk kDeviceFields
 * and call them, so headings, texts and keys keep in step. A new field needs its place in the
 * enum, the array and FieldText.
 */
#include "devices/DeviceFields.h"

#include "platform/DeviceText.h"

namespace dorix {

// The id is used as an index, so kDeviceFields must stay in the order of the enum: Id::Mac is 5
// and finds the sixth entry.
const DeviceField& FieldOf(DeviceField::Id id) { return kDeviceFields[static_cast<std::size_t>(id)]; }

QString FieldText(const DeviceRecord& r, DeviceField::Id id) {
  using Id = DeviceField::Id;
  switch (id) {
    case Id::TerminalId: return QString::number(r.terminalId);
    case Id::Model: return DeviceText(r.modelName);
    case Id::Address: return QString::fromStdString(r.address.Text());
    case Id::Mask: return QString::fromStdString(r.mask.Text());
    case Id::Gateway: return QString::fromStdString(r.gateway.Text());
    case Id::Mac: return QString::fromLatin1(r.mac.Text());
    case Id::SoftwareIp: return DeviceText(r.softwareIp);
    case Id::SoftwarePort: return QString::number(r.softwarePort);
    case Id::WebPort: return QString::number(r.webPort);
  }
  // Reached only by a value that is none of the enum's.
  return {};
}

QJsonValue FieldJson(const DeviceRecord& r, DeviceField::Id id) {
  using Id = DeviceField::Id;
  switch (id) {
    case Id::TerminalId: return r.terminalId;
    case Id::SoftwarePort: return r.softwarePort;
    case Id::WebPort: return r.webPort;
    // Texts and addresses read the same in JSON as in the table; only the three numbers above
    // differ.
    default: return FieldText(r, id);
  }
}

QStringList FieldHeadings() {
  QStringList headings;
  for (const DeviceField& f : kDeviceFields) headings << QString::fromLatin1(f.heading);
  return headings;
}

QStringList FieldTexts(const DeviceRecord& record) {
  QStringList texts;
  for (const DeviceField& f : kDeviceFields) texts << FieldText(record, f.id);
  return texts;
}

QJsonObject RecordJson(const DeviceRecord& record) {
  QJsonObject o;
  // QJsonObject sorts by key, so the table's order is not kept here.
  for (const DeviceField& f : kDeviceFields) o.insert(QLatin1String(f.key), FieldJson(record, f.id));
  return o;
}

std::vector<QStringList> DeviceLines(const std::vector<const Device*>& devices) {
  std::vector<QStringList> lines{FieldHeadings()};
  lines.reserve(devices.size() + 1);
  for (const Device* d : devices) lines.push_back(FieldTexts(d->record));
  return lines;
}

// The pointers are good only during this call; the lines returned hold their own texts.
std::vector<QStringList> DeviceLines(const DeviceList& devices) {
  std::vector<const Device*> all;
  all.reserve(devices.size());
  for (const Device& d : devices) all.push_back(&d);
  return DeviceLines(all);
}

}  // namespace dorix
