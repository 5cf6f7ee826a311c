// The site file: JSON, named and versioned inside, written whole and then put in place, and read
// by a reader that refuses rather than guesses (docs/site-format.md).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "site/Site.h"

namespace dorix {

inline constexpr const char* kSiteFormat = "DORIX Search site";
// Version 2 adds the changes sent to the site's devices; version 1 is still read.
inline constexpr int kSiteVersion = 2;
inline constexpr qint64 kMaxSiteFileBytes = 16 * 1024 * 1024;

// A site read, or why the bytes are none: one sentence that names the field it refused
// ("device 3: 'x' is not a MAC address").
struct SiteRead {
  std::optional<Site> site;
  QString error;
};
SiteRead ReadSite(const QByteArray& bytes);
// The site as JSON: indented for people to read, or compact where the indented form would pass
// kMaxSiteFileBytes, so that what is written can be read again. It may pass the limit all the
// same (10000 devices with long notes): SaveSiteFile refuses to save such a site.
QByteArray WriteSite(const Site& site);

// The file at path, read as above; its size is checked before it is read.
SiteRead OpenSiteFile(const QString& path);
// Written through a temporary file beside it and renamed into place when all is written: a full
// disk or a crash leaves the earlier file as it was. A site whose file would be larger than any
// site file read is not saved: the file is left as it was. Throws dorix::Exception ("The site
// could not be saved to <path>: <why>"). Gives the bytes written.
QByteArray SaveSiteFile(const QString& path, const Site& site);

}  // namespace dorix
