// The devices of a 2000-device search: read once from the store's records into the device list
// with their notes, and shown in the table, on the grid model alone and with the window's table
// view attached to it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "devices/DeviceList.h"
#include "devices/DeviceNotes.h"
#include "protocol/Datagram.h"
#include "table/DeviceTable.h"
#include "table/ModelGrid.h"

#include <QApplication>
#include <QTableView>

namespace {

using namespace dorix;

std::vector<std::uint8_t> Records(int count) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < count; ++i) {
    DeviceRecord r;
    r.modelName = "DORIX-100";
    r.address = Ipv4Address(Ipv4Address(10, 0, 0, 0).Number() + static_cast<std::uint32_t>(i));
    r.mac = {0x00, 0x0E, 0x0C, 0x0A, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
    r.softwareIp = "10.0.0.200";
    const auto b = WriteDeviceRecord(r);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return bytes;
}

// Every device heard on eth0 (192.168.7.1/24) and outside its network: each row is marked,
// the costliest case for the notes.
struct Heard {
  std::vector<std::uint8_t> records = Records(2000);
  InterfaceReport report;
  std::vector<AnswerOrigin> origins;
  std::vector<LocalAddress> places;
  Heard() {
    report.addresses = {LocalAddress{"eth0", 2, {192, 168, 7, 1}, {255, 255, 255, 0}, {192, 168, 7, 254}, {}}};
    AnswerOrigin origin;
    origin.heardOn = {Ipv4Address(192, 168, 7, 1), 2};
    origins.assign(2000, origin);
    places = report.addresses;
  }
};

struct Table {
  std::unique_ptr<StringGridModel> model = std::make_unique<StringGridModel>(col::kCount, 2);
  ModelGrid grid{*model};
  std::unique_ptr<QTableView> view;
  explicit Table(bool withView) {
    WriteHeadings(grid);
    if (!withView) return;
    view = std::make_unique<QTableView>();
    view->setModel(model.get());
    view->resize(772, 249);
    view->show();
  }
};

// The end of a run: each record read once into a device, placed, and noted.
void BM_ReadDevices_2000Marked(benchmark::State& state) {
  const Heard h;
  for (auto _ : state) benchmark::DoNotOptimize(ReadDevices(h.records, h.origins, h.places, h.report).size());
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_ReadDevices_2000Marked)->Unit(benchmark::kMillisecond);

// The notes alone, on a list already read.
void BM_NoteDevices_2000Marked(benchmark::State& state) {
  const Heard h;
  DeviceList devices = ReadDevices(h.records, h.origins, h.places, h.report);
  for (auto _ : state) {
    NoteDevices(devices, h.report);
    benchmark::DoNotOptimize(devices.front().notes.addressProblems.size());
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_NoteDevices_2000Marked)->Unit(benchmark::kMillisecond);

// The list shown: every row's texts and notes written to the grid.
void Show(benchmark::State& state, bool withView) {
  const Heard h;
  const DeviceList devices = ReadDevices(h.records, h.origins, h.places, h.report);
  for (auto _ : state) {
    state.PauseTiming();
    Table t(withView);
    state.ResumeTiming();
    ShowDevices(t.grid, devices);
    benchmark::DoNotOptimize(t.grid.RowCount());
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
void BM_ShowDevices_2000Marked(benchmark::State& s) { Show(s, false); }
void BM_ShowDevices_2000Marked_View(benchmark::State& s) { Show(s, true); }
BENCHMARK(BM_ShowDevices_2000Marked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowDevices_2000Marked_View)->Unit(benchmark::kMillisecond);

// From the store's records to the table shown with its notes: what a search's end costs.
void BM_ListAndShow_2000Marked_View(benchmark::State& state) {
  const Heard h;
  for (auto _ : state) {
    state.PauseTiming();
    Table t(true);
    state.ResumeTiming();
    const DeviceList devices = ReadDevices(h.records, h.origins, h.places, h.report);
    ShowDevices(t.grid, devices);
    benchmark::DoNotOptimize(t.grid.RowCount());
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_ListAndShow_2000Marked_View)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
