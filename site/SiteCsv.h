// The site and spreadsheets: a plan by MAC imported from CSV, and the site as built exported.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

#include "site/Site.h"

namespace dorix {

// One line of an imported plan.
struct ImportedDevice {
  MacAddress mac;
  QString label;  // empty: the site's label stays
  PlannedSettings planned;
};

// A plan read from a CSV file, or every line that cannot be taken with why ("Line 4: '00 0E'
// is not a MAC address"). Nothing is to be taken from a file with problems.
struct PlanImport {
  std::vector<ImportedDevice> devices;
  QStringList problems;
};

// UTF-8 with or without a byte-order mark; fields separated by comma, semicolon or tab (as
// spreadsheets save in different locales; the heading line says which), quoted as RFC 4180;
// headings as the table's ("MAC Address", "Label", "IP Address", "Subnet mask", "Gateway",
// "Software IP", "Software Port", "Terminal ID"), in any order, others ignored; a leading '
// that an export adds to a field is taken off. An empty field plans nothing for its setting, and
// so does a gateway of 0.0.0.0.
PlanImport ReadPlanCsv(const QByteArray& bytes);

inline constexpr qint64 kMaxPlanFileBytes = 16 * 1024 * 1024;
// The plan in the file at path, read as above; or why the file itself cannot be taken ("<path>
// cannot be read: <why>.", "<path> is larger than any plan: nothing was imported."). Its size is
// checked before it is read.
std::variant<PlanImport, QString> ReadPlanFile(const QString& path);

// Takes an imported plan into the site: each device's label (when given) and its planned
// settings; devices new to the site are added.
void TakePlan(Site& site, const std::vector<ImportedDevice>& devices);

// One row of the site view: a device of the site, found or not, or a found device not in it.
struct SiteRow {
  const SiteDevice* planned = nullptr;
  const Device* found = nullptr;
  SiteState state;
  MacAddress Mac() const { return planned ? planned->mac : found->Mac(); }
};
// The site's devices in its order, then the found devices not in it, in the table's order.
std::vector<SiteRow> SiteRows(const Site& site, const DeviceList& found);

// The site as built, as CSV a spreadsheet reads (UTF-8 with a byte-order mark, commas, every
// field made safe as Export does): each row's label, MAC, state, planned and found settings,
// and when and where each was last seen.
QByteArray AsBuiltCsv(const Site& site, const DeviceList& found);

}  // namespace dorix
