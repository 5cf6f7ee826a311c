// "Export as-built report...": the site as built, for the customer, as a PDF to print. A4 in
// landscape, no text smaller than 9 pt: the site's name and the date; the map of each /24 where a
// device of the site is or is planned, with its legend and what else holds an address there; then
// the devices with label, MAC, model, settings, state and when they were last seen, in a table
// that goes on over as many pages as it takes, its headings on each. Texts from devices and files
// are drawn as they are, never read as markup.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <vector>

#include "commissioning/AddressHolders.h"
#include "devices/Device.h"
#include "site/Site.h"

namespace dorix {

// At most this many maps; a site spread wider says how many more /24s it has.
inline constexpr int kMaxReportMaps = 64;

// `found` is the last search's device list, `holders` who holds an address (AddressHolders), and
// `written` the time the report gives as its date.
QByteArray AsBuiltReportPdf(const Site& site, const DeviceList& found, const std::vector<AddressHolder>& holders,
                            const QDateTime& written);

}  // namespace dorix
