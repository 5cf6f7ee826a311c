// Any bytes as a site file: a site is taken or refused with why, never both; a site taken is
// written back and read again the same, its changes (the journal's lines) included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "site/SiteFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorix;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const SiteRead read = ReadSite(bytes);
  if (read.site.has_value() == !read.error.isEmpty()) std::abort();
  if (!read.site) return 0;
  const SiteRead again = ReadSite(WriteSite(*read.site));
  if (!again.site || !(*again.site == *read.site)) std::abort();
  return 0;
}
