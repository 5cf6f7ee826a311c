// Any datagram: sorted without reading past it, and its records read and turned into row texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "protocol/Datagram.h"
#include "protocol/MacAddress.h"
#include "protocol/Messages.h"
#include "table/DeviceTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> d(data, size);
  const dorix::DatagramKind kind = dorix::Classify(d);
  const int records = dorix::RecordCount(kind);
  namespace r = dorix::wire::record;
  if (records > 0 && size < static_cast<std::size_t>(records) * r::kSize) std::abort();
  for (int i = 0; i < records; ++i) {
    const auto record = dorix::ReadDeviceRecord(d.subspan(static_cast<std::size_t>(i) * r::kSize).first<r::kSize>());
    if (record.modelName.size() > r::kModelNameWidth || record.softwareIp.size() > r::kSoftwareIpWidth) std::abort();
    const auto texts = dorix::DeviceRowTexts(record);
    if (texts[dorix::col::kMac].size() != static_cast<qsizetype>(dorix::MacAddress::kTextLength)) std::abort();
    // What a device would write back for it reads the same.
    if (dorix::ReadDeviceRecord(dorix::WriteDeviceRecord(record)) != record) std::abort();
  }
  if (const auto change = dorix::ReadAlterRequest(d)) {
    if (change->full.has_value() != (size == dorix::wire::alter::kFullSize)) std::abort();
  }
  return 0;
}
