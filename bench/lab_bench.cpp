// Start-up and a broadcast run of the real window with the real endpoint and waits, against
// emulated devices in the private network lab (one subnet, five devices). Both include the
// fixed 500 ms wait of one search pass; what is above it is the program's own time.
// Needs root or unprivileged user namespaces.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <iostream>

#include "app/SearchFrm.h"
#include "tests/Fakes.h"
#include "tools/lab/NetLab.h"

namespace {

using namespace dorix;

std::unique_ptr<lab::NetLab> gLab;

std::unique_ptr<TSearchFrm> MakeWindow() {
  FormServices s = FormServices::System();
  s.dialogs = std::make_unique<test::FakeDialogs>();  // a box would wait for a click
  return std::make_unique<TSearchFrm>(std::move(s));
}

void BM_StartUpToWindowShown(benchmark::State& state) {
  for (auto _ : state) {
    auto form = MakeWindow();  // inventory, report, first search
    form->ShowCentred();
    if (!QTest::qWaitForWindowExposed(form.get())) state.SkipWithError("window not shown");
    state.PauseTiming();
    form.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToWindowShown)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly();

void BM_BroadcastRun(benchmark::State& state) {
  auto form = MakeWindow();
  auto* refresh = form->findChild<QPushButton*>("IPRefresh");
  for (auto _ : state) refresh->click();
}
BENCHMARK(BM_BroadcastRun)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  std::string why;
  if (!lab::Isolate(why)) {
    std::cerr << "lab_bench: " << why << "\n";
    return 1;
  }
  gLab = lab::NetLab::Create(1, why);
  if (!gLab) {
    std::cerr << "lab_bench: " << why << "\n";
    return 1;
  }
  gLab->StartEmulator(0, {"--count", "5", "--first", "10.77.1.10"});
  gLab->EnterComputer();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gLab.reset();
  return 0;
}
