// The fields of a device's record as every output names and shows them: the table's columns,
// Copy and Export, `dorix search --json` and `--csv`, the site file's last-seen values and the
// as-built list. Each field has one key (JSON) and one heading (tables, CSV) everywhere.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "devices/Device.h"
#include "devices/Settings.h"
#include "protocol/Datagram.h"

namespace dorix {

struct DeviceField {
  enum class Id { TerminalId, Model, Address, Mask, Gateway, Mac, SoftwareIp, SoftwarePort, WebPort };
  Id id;
  const char* key;      // in JSON
  const char* heading;  // in tables and CSV
};

// In the table's order.
inline constexpr std::array<DeviceField, 9> kDeviceFields = {{
    {DeviceField::Id::TerminalId, "terminalId", "Terminal ID"},
    {DeviceField::Id::Model, "model", "Model Name"},
    {DeviceField::Id::Address, "address", "IP Address"},
    {DeviceField::Id::Mask, "mask", "Subnet mask"},
    {DeviceField::Id::Gateway, "gateway", "Gateway"},
    {DeviceField::Id::Mac, "mac", "MAC Address"},
    {DeviceField::Id::SoftwareIp, "softwareIp", "Software IP"},
    {DeviceField::Id::SoftwarePort, "softwarePort", "Software Port"},
    {DeviceField::Id::WebPort, "webPort", "WEB Port"},
}};

const DeviceField& FieldOf(DeviceField::Id id);
// The field that holds a setting.
constexpr DeviceField::Id FieldOf(Setting setting) {
  switch (setting) {
    case Setting::Address: return DeviceField::Id::Address;
    case Setting::Mask: return DeviceField::Id::Mask;
    case Setting::Gateway: return DeviceField::Id::Gateway;
    case Setting::SoftwareIp: return DeviceField::Id::SoftwareIp;
    case Setting::SoftwarePort: return DeviceField::Id::SoftwarePort;
    case Setting::TerminalId: return DeviceField::Id::TerminalId;
  }
  return DeviceField::Id::Address;
}

// A field as the table shows it: numbers in decimal, addresses as dotted quads, the MAC as six
// pairs, texts in the devices' character set.
QString FieldText(const DeviceRecord& record, DeviceField::Id id);
// The same in JSON: numbers as numbers, the rest as text.
QJsonValue FieldJson(const DeviceRecord& record, DeviceField::Id id);

// Every field's heading, in order; every field's text, in order.
QStringList FieldHeadings();
QStringList FieldTexts(const DeviceRecord& record);
// Every field under its key.
QJsonObject RecordJson(const DeviceRecord& record);

// The headings, then one line of texts per device: what Copy, Export and `dorix search --csv`
// write.
std::vector<QStringList> DeviceLines(const DeviceList& devices);
std::vector<QStringList> DeviceLines(const std::vector<const Device*>& devices);

}  // namespace dorix
