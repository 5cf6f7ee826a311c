// AppendDeviceRows for 2000 records, distinct and repeated, on the grid model alone and with
// the window's table view attached to it; and the notes on 2000 rows.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "commissioning/DeviceNotes.h"
#include "table/DeviceTable.h"
#include "table/ModelGrid.h"
#include "protocol/Datagram.h"

#include <QApplication>
#include <QTableView>

namespace {

using namespace dorix;

std::vector<std::uint8_t> Records(int count, bool distinct) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < count; ++i) {
    DeviceRecord r;
    r.modelName = "DORIX-100";
    r.address = Ipv4Address(Ipv4Address(10, 0, 0, 0).Number() + static_cast<std::uint32_t>(i)).Octets();
    const int id = distinct ? i : 0;
    r.mac = {0x00, 0x0E, 0x0C, 0x0A, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
    r.softwareIp = "10.0.0.200";
    const auto b = WriteDeviceRecord(r);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return bytes;
}

void Run(benchmark::State& state, bool distinct, bool withView) {
  const auto records = Records(2000, distinct);
  for (auto _ : state) {
    state.PauseTiming();
    auto model = std::make_unique<StringGridModel>(col::kCount, 2);
    ModelGrid grid(*model);
    WriteHeadings(grid);
    std::unique_ptr<QTableView> view;
    if (withView) {
      view = std::make_unique<QTableView>();
      view->setModel(model.get());
      view->resize(772, 249);
      view->show();
    }
    state.ResumeTiming();
    AppendDeviceRows(grid, records);
    benchmark::DoNotOptimize(grid.RowCount());
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}

// The notes of 2000 listed devices: where each answered, and what is wrong (every one is
// outside the interface's network here, the costliest case).
void BM_NoteDevices_2000_View(benchmark::State& state) {
  const auto records = Records(2000, true);
  InterfaceReport report;
  report.addresses = {LocalAddress{"eth0", 2, {192, 168, 7, 1}, {255, 255, 255, 0}, {192, 168, 7, 254}, {}}};
  AnswerOrigin origin;
  origin.heardOn = {0xC0A80701, 2};
  const std::vector<AnswerOrigin> origins(2000, origin);
  for (auto _ : state) {
    state.PauseTiming();
    auto model = std::make_unique<StringGridModel>(col::kCount, 2);
    ModelGrid grid(*model);
    WriteHeadings(grid);
    QTableView view;
    view.setModel(model.get());
    view.resize(772, 249);
    view.show();
    AppendDeviceRows(grid, records);
    state.ResumeTiming();
    benchmark::DoNotOptimize(NoteDevices(grid, records, origins, report).size());
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_NoteDevices_2000_View)->Unit(benchmark::kMillisecond);

void BM_AppendDeviceRows_2000Distinct(benchmark::State& s) { Run(s, true, false); }
void BM_AppendDeviceRows_2000Repeated(benchmark::State& s) { Run(s, false, false); }
BENCHMARK(BM_AppendDeviceRows_2000Distinct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendDeviceRows_2000Repeated)->Unit(benchmark::kMillisecond);
void BM_AppendDeviceRows_2000Distinct_View(benchmark::State& s) { Run(s, true, true); }
BENCHMARK(BM_AppendDeviceRows_2000Distinct_View)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
