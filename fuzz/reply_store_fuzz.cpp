// Any sequence of datagrams into the datagram handler: the store keeps whole records within its
// 2000, and the device list read from it has one device per distinct MAC, shown one row each
// plus the empty row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>

#include "devices/DeviceList.h"
#include "search/ReplyStore.h"
#include "table/DeviceTable.h"
#include "table/ModelGrid.h"

namespace {

// Input: repeated [length high][length low][bytes...]; the length is cut to what is left.
template <class F>
void ForEachDatagram(std::span<const std::uint8_t> in, F&& f) {
  while (in.size() >= 2) {
    const std::size_t want = (std::size_t{in[0]} << 8 | in[1]) * 4;  // up to 256 KiB asked for
    in = in.subspan(2);
    const std::size_t n = want < in.size() ? want : in.size();
    f(in.first(n));
    in = in.subspan(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static dorix::ReplyStore store;  // 1 MB: made once, reset for every input
  store.ResetReplies();
  store.SetAlterResult(0);
  ForEachDatagram(std::span(data, size), [](std::span<const std::uint8_t> d) { store.HandleDatagram(d); });

  namespace r = dorix::wire::record;
  const std::uint32_t bytes = store.ReplyBytes();
  if (bytes % r::kSize != 0 || bytes > dorix::ReplyStore::kCapacity || store.AlterResult() > 2) std::abort();

  dorix::StringGridModel model(dorix::col::kCount, 2);
  dorix::ModelGrid grid(model);
  std::set<std::string> macs;
  dorix::DeviceList devices;
  store.ReadRecordsWithOrigins(
      [&](std::span<const std::uint8_t> records, std::span<const dorix::AnswerOrigin> origins) {
        if (records.size() != bytes) std::abort();
        for (std::size_t i = 0; i < records.size(); i += r::kSize) {
          const auto at = records.begin() + static_cast<std::ptrdiff_t>(i + r::kMac);
          macs.insert(std::string(at, at + 6));
        }
        devices = dorix::ReadDevices(records, origins, {}, {});
      });
  dorix::ShowDevices(grid, devices);
  // The store keeps one record per MAC address.
  if (macs.size() != bytes / r::kSize || devices.size() != macs.size()) std::abort();
  if (grid.RowCount() != static_cast<int>(macs.size()) + 2) std::abort();
  if (!grid.CellText(dorix::col::kMac, grid.EmptyRow()).isEmpty()) std::abort();
  return 0;
}
