// The network map and the as-built report for a site of 2000 devices on a /16: the map made and
// one /24 of it read, the map shown, and the whole report written as PDF.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include "app/AsBuiltReport.h"
#include "app/NetworkMapView.h"
#include "site/SiteCsv.h"
#include "tests/Records.h"

namespace {

using namespace dorix;

// The one local address behind all three benchmarks: devices are heard on it, Holders reports it,
// and its network is the range the map covers. The addresses made in Found have to stay inside
// this /16.
const LocalAddress kEth0{"eth0", 2, {10, 77, 0, 9}, {255, 255, 0, 0}, {10, 77, 0, 1}, {}};

DeviceList Found(int count) {
  DeviceList found;
  for (int i = 0; i < count; ++i) {
    Device d;
    d.record = test::Device(static_cast<std::uint8_t>(i), Ipv4Address(Ipv4Address(10, 77, 0, 10).Number() + i));
    d.record.mac = MacAddress::FromNumber(0x000E0C000000ull + static_cast<std::uint64_t>(i));
    d.record.mask = {255, 255, 0, 0};
    d.heardOn = kEth0;
    found.push_back(d);
  }
  return found;
}

Site Sites(const DeviceList& found) {
  Site site;
  site.name = "2000 devices";
  const QDateTime seen = QDateTime::fromString("2026-12-01T14:03:00+01:00", Qt::ISODate);
  for (std::size_t i = 0; i < found.size(); ++i) {
    SiteDevice d{found[i].Mac(), QStringLiteral("Door %1").arg(i), {}, {}, std::nullopt};
    d.planned.address = found[i].Address();
    d.planned.terminalId = static_cast<std::uint16_t>(i % 2 ? i : i + 1);  // every other one differs
    d.lastSeen = LastSeen{seen, found[i].record, QStringLiteral("eth0 (10.77.0.9/16)")};
    site.devices.push_back(d);
  }
  return site;
}

std::vector<AddressHolder> Holders(const DeviceList& found) {
  InterfaceReport report;
  report.addresses = {kEth0};
  return AddressHolders(report, found, {});
}

void BM_SiteMapAndOnePage_2000(benchmark::State& state) {
  const DeviceList found = Found(2000);
  const Site site = Sites(found);
  const auto holders = Holders(found);
  for (auto _ : state) {
    // The found devices, site and holders are made once, before the timed loop. The rows, the map
    // input and the map are made anew in each iteration, so their cost is part of the result.
    const NetworkMap map(SiteMapInput(kEth0.Network(), holders, SiteRows(site, found)));
    benchmark::DoNotOptimize(map.Page(map.HomeBlock()).cells.back().text.size());
  }
}
BENCHMARK(BM_SiteMapAndOnePage_2000)->Unit(benchmark::kMillisecond);

// The map of the /16 given to the view and its /24 painted, as when the plan changes.
void BM_MapViewShown_2000(benchmark::State& state) {
  const DeviceList found = Found(2000);
  const Site site = Sites(found);
  const auto holders = Holders(found);
  NetworkMapView view;
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) state.SkipWithError("not shown");
  for (auto _ : state) {
    view.SetMap(NetworkMap(SiteMapInput(kEth0.Network(), holders, SiteRows(site, found))));
    // grab() paints the widget into a pixmap at once, so the painting falls inside the timed
    // iteration instead of waiting for the event loop.
    benchmark::DoNotOptimize(view.grab().width());
  }
}
BENCHMARK(BM_MapViewShown_2000)->Unit(benchmark::kMillisecond);

void BM_AsBuiltReport_2000(benchmark::State& state) {
  const DeviceList found = Found(2000);
  const Site site = Sites(found);
  const auto holders = Holders(found);
  // Taken once, so that each iteration makes its report from the same input.
  const QDateTime now = QDateTime::currentDateTime();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = static_cast<std::size_t>(AsBuiltReportPdf(site, found, holders, now).size());
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AsBuiltReport_2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this has to come first; the
  // benchmarks then need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
