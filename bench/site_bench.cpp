// A site of 2000 devices: written and read as JSON, saved to a file and opened from it, and
// the Site view made and shown with its 2000 rows (each found, half differing from the plan).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "app/SiteDialog.h"
#include "site/OpenSite.h"
#include "site/SiteFile.h"
#include "tests/Fakes.h"
#include "tests/Listing.h"
#include "tests/Records.h"

namespace {

using namespace dorix;

DeviceRecord Found(int i) {
  DeviceRecord r = test::Device(static_cast<std::uint8_t>(i), Ipv4Address(Ipv4Address(10, 77, 0, 0).Number() + i + 1));
  r.mac = MacAddress::FromNumber(0x000E0C000000ull + static_cast<std::uint64_t>(i));
  r.mask = {255, 255, 0, 0};
  r.gateway = {10, 77, 0, 1};
  return r;
}

Site Sites(int count) {
  Site site;
  site.name = "2000 devices";
  const QDateTime seen = QDateTime::fromString("2026-12-01T14:03:00+01:00", Qt::ISODate);
  for (int i = 0; i < count; ++i) {
    SiteDevice d{Found(i).mac,
                 QStringLiteral("Door %1").arg(i),
                 QStringLiteral("hall B, column %1").arg(i % 40),
                 {},
                 std::nullopt};
    d.planned.address = Found(i).address;
    d.planned.mask = Ipv4Address(255, 255, 0, 0);
    d.planned.terminalId = static_cast<std::uint16_t>(i % 2 ? i : i + 1);  // every other one differs
    d.lastSeen = LastSeen{seen, Found(i), QStringLiteral("eth0 (10.77.0.9/16)")};
    site.devices.push_back(d);
  }
  return site;
}

void BM_WriteSite_2000(benchmark::State& state) {
  const Site site = Sites(2000);
  for (auto _ : state) benchmark::DoNotOptimize(WriteSite(site).size());
}
BENCHMARK(BM_WriteSite_2000)->Unit(benchmark::kMillisecond);

void BM_ReadSite_2000(benchmark::State& state) {
  const QByteArray bytes = WriteSite(Sites(2000));
  state.counters["bytes"] = static_cast<double>(bytes.size());
  for (auto _ : state) benchmark::DoNotOptimize(ReadSite(bytes).site->devices.size());
}
BENCHMARK(BM_ReadSite_2000)->Unit(benchmark::kMillisecond);

// Saved through a temporary file beside it and renamed into place; opened with its lock taken.
void BM_SaveAndOpenSiteFile_2000(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("site.json");
  const Site site = Sites(2000);
  for (auto _ : state) {
    SaveSiteFile(path, site);
    auto open = OpenSite::Open(path);
    benchmark::DoNotOptimize(std::get<std::unique_ptr<OpenSite>>(open)->Get().devices.size());
  }
}
BENCHMARK(BM_SaveAndOpenSiteFile_2000)->Unit(benchmark::kMillisecond);

// The Site view of a site of 2000 devices, all found: made, filled and shown.
void BM_SiteView_2000Rows(benchmark::State& state) {
  test::FakeForm f;
  f.state.site = OpenSite::New(Sites(2000));
  std::vector<DeviceRecord> found;
  for (int i = 0; i < 2000; ++i) found.push_back(Found(i));
  f.state.devices = test::Listed(found);
  for (auto _ : state) {
    SiteDialog dialog(SiteViewContext{f.Context(), {}, {}, {}, {}, {}, {}});
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) state.SkipWithError("not shown");
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_SiteView_2000Rows)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
