// What `dorix` prints: tables for people, JSON for programs. Every text a device sent is
// untrusted: on a terminal it can never be a control sequence, in JSON it is escaped.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "change/PlanRun.h"
#include "commissioning/AddressPlan.h"
#include "devices/Device.h"
#include "site/SiteCsv.h"

namespace dorix::console {

// A text as a terminal may show it: the control characters (C0, DEL and C1, where a terminal
// reads escape sequences), the marks that reorder text on screen and each lone surrogate (half
// of a pair, which no encoding writes) become U+FFFD.
QString TerminalText(const QString& text);
// The same for a message of several lines: its line breaks stay.
QString TerminalLines(const QString& text);

// Columns aligned for people, two blanks apart: the headings, then the rows; each cell made
// safe as above. Every line ends with "\n".
QString TextTable(const QStringList& headings, const std::vector<QStringList>& rows);

// Indented UTF-8 JSON in which DEL, the C1 controls, the line and paragraph separators and the
// marks that reorder text are written as \u escapes, as JSON allows for any character: the
// document reads the same, and shown on a terminal it does nothing but show. A lone surrogate
// (a site file can hold one as a \u escape) is written as U+FFFD: strict readers refuse it.
QByteArray JsonBytes(const QJsonObject& object);

// The format of `dorix search --json` (docs/cli.md).
inline constexpr const char* kDevicesFormat = "DORIX Search devices";
inline constexpr const char* kCheckFormat = "DORIX Search site check";
inline constexpr int kJsonVersion = 2;  // 2: the model is "model", as in the site file

// Every field of its record, the interfaces that heard it, the other addresses its MAC answered
// from, and its notes.
QJsonObject DeviceJson(const Device& device);
QJsonObject DevicesJson(const DeviceList& devices);

// The device table as the window shows it, then, per device, what its notes warn of.
QString DevicesText(const DeviceList& devices);

// A plan's rows: MAC, label, model, old and new address, what is sent or why not, and the
// result once it ran (`result` null: not run).
QString PlanText(const AddressPlan& plan, const std::vector<QString>& labels, const PlanResult* result);

// One device of a site check: its row of the site view, and the address it was last seen at
// when it is found elsewhere now.
struct CheckedDevice {
  SiteRow row;
  std::optional<Ipv4Address> movedFrom;
};
QString CheckText(const QString& siteName, const std::vector<CheckedDevice>& devices);
QJsonObject CheckJson(const QString& siteName, const std::vector<CheckedDevice>& devices);

}  // namespace dorix::console
