// Devices as a search lists them: each record through the reply store (one per MAC, the first
// kept), read once into the device list.
#pragma once

#include <vector>

#include "devices/DeviceList.h"
#include "search/ReplyStore.h"
#include "session/FormState.h"
#include "table/DeviceTable.h"
#include "tests/Records.h"

namespace dorix::test {

// Each record as one datagram, heard on `heardOn`, then read as a run's end reads them.
inline DeviceList Listed(const std::vector<DeviceRecord>& records, const InterfaceReport& report = {},
                         const net::Local& heardOn = {}) {
  ReplyStore store;
  for (const DeviceRecord& r : records) {
    const auto bytes = WriteDeviceRecord(r);
    store.HandleDatagram(bytes, heardOn);
  }
  DeviceList devices;
  store.ReadRecordsWithOrigins([&](std::span<const std::uint8_t> bytes, std::span<const AnswerOrigin> origins) {
    devices = ReadDevices(bytes, origins, {}, report);
  });
  return devices;
}

// A device known by its record alone (no interface heard it).
inline dorix::Device AsDevice(const DeviceRecord& record) {
  dorix::Device d;
  d.record = record;
  return d;
}

// The devices as the session keeps them and the table shows them.
inline void List(FormState& state, StringGrid& grid, DeviceList devices) {
  state.devices = std::move(devices);
  ShowDevices(grid, state.devices);
}

}  // namespace dorix::test
