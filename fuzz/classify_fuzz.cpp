// Any datagram: sorted without reading past it, and its records read and turned into row texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "discovery/DeviceTable.h"
#include "protocol/Datagram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> d(data, size);
  const dorix::DatagramKind kind = dorix::Classify(d);
  const int records = dorix::RecordCount(kind);
  if (records > 0 && size < static_cast<std::size_t>(records) * 512) std::abort();
  for (int i = 0; i < records; ++i) {
    const auto record = dorix::ReadDeviceRecord(d.subspan(static_cast<std::size_t>(i) * 512).first<512>());
    if (record.modelName.size() > 32 || record.softwareIp.size() > 64) std::abort();
    const auto texts = dorix::DeviceRowTexts(record);
    if (texts[dorix::col::kMac].size() != 17) std::abort();
  }
  return 0;
}
