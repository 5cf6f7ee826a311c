// Any bytes as a site file: refused with a sentence, or a site within its limits that is written
// and read back the same, and written the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "site/SiteFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorix;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const SiteRead read = ReadSite(bytes);
  if (read.site.has_value() == !read.error.isEmpty()) std::abort();
  if (!read.site) {
    if (!read.error.endsWith(u'.')) std::abort();
    return 0;
  }
  const Site& site = *read.site;
  if (site.devices.size() > kMaxSiteDevices || site.name.size() > kMaxSiteNameLength) std::abort();
  for (const SiteDevice& d : site.devices) {
    if (d.label.size() > kMaxLabelLength || d.note.size() > kMaxNoteLength) std::abort();
    if (d.lastSeen && (!d.lastSeen->time.isValid() || d.lastSeen->record.mac != d.mac)) std::abort();
  }
  // What this program writes it reads again, the same, and writes the same bytes again.
  const QByteArray written = WriteSite(site);
  const SiteRead back = ReadSite(written);
  if (!back.site || !(*back.site == site)) std::abort();
  if (WriteSite(*back.site) != written) std::abort();
  return 0;
}
