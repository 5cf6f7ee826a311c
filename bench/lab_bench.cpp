// Start-up and a broadcast run of the real window with the real endpoint and waits, against
// emulated devices in the private network lab (five devices on the first subnet; the second
// is used by the lossy-network measurement; six more subnets with five devices each are given
// addresses only to measure a search from many addresses). The timed runs include the fixed
// 500 ms wait of a search; what is above it is the program's own time.
// Needs root or unprivileged user namespaces.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/AssignDialog.h"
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
BENCHMARK(BM_StartUpToWindowShown)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly();

// The program's own start-up beside a bare window of the same size, in the same process: the
// waits pass at once (the 500 ms of the first search is the devices' time, not the program's).
class NoWaits final : public Waits {
 public:
  void Sleep(int) override {}
  void Pump(int) override { QCoreApplication::processEvents(); }
};

// Events handled until the window is exposed, without the 10 ms steps of QTest's waits.
bool ShownAtOnce(QWidget& window) {
  QElapsedTimer timer;
  timer.start();
  while (!(window.windowHandle() && window.windowHandle()->isExposed()) && timer.elapsed() < 5000) {
    QCoreApplication::processEvents();
  }
  QCoreApplication::processEvents();  // and painted
  return window.windowHandle() && window.windowHandle()->isExposed();
}

void BM_BareWindowShown(benchmark::State& state) {
  for (auto _ : state) {
    QWidget window;
    window.resize(772, 558);
    window.show();
    if (!ShownAtOnce(window)) state.SkipWithError("window not shown");
  }
}
BENCHMARK(BM_BareWindowShown)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly();

void BM_StartUpToWindowShownWithoutTheWait(benchmark::State& state) {
  for (auto _ : state) {
    FormServices s = FormServices::System();
    s.dialogs = std::make_unique<test::FakeDialogs>();
    s.waits = std::make_unique<NoWaits>();
    auto form = std::make_unique<TSearchFrm>(std::move(s));
    form->ShowCentred();
    if (!ShownAtOnce(*form)) state.SkipWithError("window not shown");
    state.PauseTiming();
    form.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToWindowShownWithoutTheWait)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly();

// The same side by side as a user launches them: a process of its own each time, from its start
// to the window exposed (the child reports the time; its teardown is not counted). The bare
// window is the same size; the program's waits pass at once, as above.
std::int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int ColdStartChild(const std::string& what, std::int64_t spawnedAt, const std::string& resultFile, int argc,
                   char** argv) {
  QApplication app(argc, argv);
  std::unique_ptr<QWidget> window;
  if (what == "bare") {
    window = std::make_unique<QWidget>();
    window->resize(772, 558);
    window->show();
  } else if (what == "label") {
    // The same with one line of text: the first font a window shows costs its own.
    window = std::make_unique<QWidget>();
    window->resize(772, 558);
    (new QLabel(QStringLiteral("Terminal ID 10.77.1.21"), window.get()))->move(10, 10);
    window->show();
  } else {
    FormServices s = FormServices::System();
    s.dialogs = std::make_unique<test::FakeDialogs>();
    s.waits = std::make_unique<NoWaits>();
    auto form = std::make_unique<TSearchFrm>(std::move(s));
    form->ShowCentred();
    window = std::move(form);
  }
  if (!ShownAtOnce(*window)) return 1;
  std::ofstream(resultFile) << (MonotonicNs() - spawnedAt);
  return 0;
}

void ColdStart(benchmark::State& state, const char* what) {
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string exe(self, n > 0 ? static_cast<std::size_t>(n) : 0);
  const std::string result = gLab->Dir() + "/cold-start.result";
  for (auto _ : state) {
    std::remove(result.c_str());
    const std::int64_t at = MonotonicNs();
    const pid_t pid =
        gLab->Spawn(-1, {exe, "--cold-start", what, std::to_string(at), result}, gLab->Dir() + "/cold-start.out");
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::int64_t ns = 0;
    if (!(std::ifstream(result) >> ns) || ns <= 0) {
      state.SkipWithError("the window was not shown");
      break;
    }
    state.SetIterationTime(static_cast<double>(ns) / 1e9);
  }
}
void BM_ColdStartBareWindow(benchmark::State& state) { ColdStart(state, "bare"); }
BENCHMARK(BM_ColdStartBareWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly();
void BM_ColdStartWindowWithALabel(benchmark::State& state) { ColdStart(state, "label"); }
BENCHMARK(BM_ColdStartWindowWithALabel)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly();
void BM_ColdStartProgramWithoutTheWait(benchmark::State& state) { ColdStart(state, "program"); }
BENCHMARK(BM_ColdStartProgramWithoutTheWait)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly();

void BM_BroadcastRun(benchmark::State& state) {
  auto form = MakeWindow();
  auto* refresh = form->findChild<QPushButton*>("IPRefresh");
  for (auto _ : state) refresh->click();
}
BENCHMARK(BM_BroadcastRun)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly();

// The command-line program as a script starts it: `dorix search` from two local addresses, from
// its start to its exit, its table written (to a file). The one 500 ms wait is most of it.
void BM_ConsoleSearchStartToExit(benchmark::State& state) {
  const std::string out = gLab->Dir() + "/console-search.out";
  for (auto _ : state) {
    const pid_t pid = gLab->Spawn(-1, {lab::NetLab::ConsolePath(), "search"}, out);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("dorix search did not list the devices");
  }
}
BENCHMARK(BM_ConsoleSearchStartToExit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly();

// A lossy site: 200 devices on the second subnet, each missing a request and each answer lost
// with the given percentage (seeded, so that each run draws the same losses): how many one
// search lists. The baseline a repeat schedule is measured against.
void BM_DevicesFoundOnALossyNetwork(benchmark::State& state) {
  const auto loss = std::to_string(state.range(0));
  const auto emulator = gLab->StartEmulator(
      1, {"--count", "200", "--first", "10.77.2.10", "--mac-prefix", "02:00:02", "--loss", loss, "--seed", "7"});
  auto form = MakeWindow();
  auto* refresh = form->findChild<QPushButton*>("IPRefresh");
  auto* grid = form->findChild<QWidget*>("StringGrid");
  double found = 0;
  int runs = 0;
  for (auto _ : state) {
    refresh->click();
    // The other subnet's five devices are not counted.
    found += qobject_cast<QAbstractItemView*>(grid)->model()->rowCount() - 1 - 5;
    ++runs;
  }
  state.counters["found_of_200"] = found / runs;
  form.reset();
  gLab->Stop(emulator.pid);
}
BENCHMARK(BM_DevicesFoundOnALossyNetwork)
    ->Arg(0)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A laptop with many networks: the time of one broadcast search with 1, 2, 4 and 8 local
// addresses, each on its own interface with five devices behind it. Every address sends within
// the one 500 ms wait, so the time should barely grow with the count.
void BM_SearchWithAddresses(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  // The first two subnets always have their addresses; the others only as many as measured.
  for (int n = 2; n < gLab->Subnets(); ++n) {
    const std::string cidr = lab::NetLab::ComputerIp(n) + "/24";
    const std::string dev = "pc" + std::to_string(n);
    gLab->ComputerIpCommand({"addr", "flush", "dev", dev});
    if (n < count) gLab->ComputerIpCommand({"addr", "add", cidr, "dev", dev});
  }
  if (count == 1) gLab->ComputerIpCommand({"addr", "flush", "dev", "pc1"});
  auto form = MakeWindow();
  auto* refresh = form->findChild<QPushButton*>("IPRefresh");
  auto* grid = qobject_cast<QAbstractItemView*>(form->findChild<QWidget*>("StringGrid"));
  for (auto _ : state) refresh->click();
  state.counters["devices"] = grid->model()->rowCount() - 1;
  form.reset();
  if (count == 1) gLab->ComputerIpCommand({"addr", "add", lab::NetLab::ComputerIp(1) + "/24", "dev", "pc1"});
  for (int n = 2; n < gLab->Subnets(); ++n) gLab->ComputerIpCommand({"addr", "flush", "dev", "pc" + std::to_string(n)});
}
BENCHMARK(BM_SearchWithAddresses)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly();

// Many new devices at one factory address behind the second subnet, answering by broadcast and
// silent for 2 s while they restart after a change: the time from Apply in "Assign addresses"
// until every result is in (a plan from 10.77.2.2 with gateway 10.77.2.254, restart wait 2 s).
// On a lossy link each request, change and answer is lost with the given percentage (seeds 7, 8,
// 9, ... one per run);
// the devices that did not take their change get it again, in up to three rounds. Counters: the
// devices listed (and so planned), confirmed, and the rounds.
void PlanBench(benchmark::State& state, int count, int lossPercent) {
  const std::string file = gLab->Dir() + "/plan-devices.txt";
  {
    std::ofstream out(file);
    for (int i = 1; i <= count; ++i) {
      char line[128];
      std::snprintf(line, sizeof line,
                    "mac=02:00:0B:00:%02X:%02X,ip=192.168.0.66,gw=192.168.0.1,broadcast,restart=2000", i >> 8,
                    i & 0xFF);
      out << line << "\n";
    }
  }
  double confirmed = 0, rounds = 0, listedSum = 0;
  for (auto _ : state) {
    static int seed = 7;
    const auto emulator = gLab->StartEmulator(
        1, {"--devices", file, "--loss", std::to_string(lossPercent), "--seed", std::to_string(seed++)});
    auto form = MakeWindow();
    auto* grid = qobject_cast<QAbstractItemView*>(form->findChild<QWidget*>("StringGrid"));
    const auto listed = [&] {
      int n = 0;
      for (int r = 0; r < grid->model()->rowCount(); ++r)
        n += grid->model()->index(r, 5).data().toString().startsWith("02 00 0B");
      return n;
    };
    // The plan is for the devices the table lists: searched again until all are, ten times at
    // most (at 20 % loss one search rarely hears every one of 200).
    for (int tries = 0; tries < 10 && listed() < count; ++tries) form->findChild<QPushButton*>("IPRefresh")->click();
    listedSum += listed();
    // The new devices' rows: their MACs begin 02 00 0B.
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
      if (grid->model()->index(r, 5).data().toString().startsWith("02 00 0B")) {
        grid->selectionModel()->select(grid->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
      }
    }
    double seconds = 0;
    QTimer::singleShot(0, [&] {
      auto* dialog = form->findChild<AssignDialog*>();
      if (!dialog) return;
      dialog->findChild<QLineEdit*>("FirstAddress")->setText("10.77.2.2");
      dialog->findChild<QLineEdit*>("Gateway")->setText("10.77.2.254");
      dialog->findChild<QLineEdit*>("RestartWait")->setText("2");
      const auto start = std::chrono::steady_clock::now();
      dialog->findChild<QPushButton*>("Apply")->click();
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      for (const auto& r : dialog->Results()) confirmed += r && r->kind == Verdict::Kind::Confirmed;
      const QString summary = dialog->findChild<QLabel*>("PlanStatus")->text();
      const auto in = summary.lastIndexOf(QStringLiteral(", in "));
      if (in >= 0) rounds += summary.mid(in + 5).section(' ', 0, 0).toInt();
      dialog->done(QDialog::Accepted);
    });
    form->findChild<QAction*>("AssignAddresses")->trigger();
    state.SetIterationTime(seconds);
    form.reset();
    gLab->Stop(emulator.pid);
  }
  state.counters["confirmed"] = confirmed / static_cast<double>(state.iterations());
  state.counters["rounds"] = rounds / static_cast<double>(state.iterations());
  state.counters["listed"] = listedSum / static_cast<double>(state.iterations());
}

void BM_PlanApplyAndVerify(benchmark::State& state) { PlanBench(state, static_cast<int>(state.range(0)), 0); }
BENCHMARK(BM_PlanApplyAndVerify)
    ->Arg(20)
    ->Arg(250)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// 200 new devices on a link that loses 0, 5, 10 or 20 % of everything each way.
void BM_PlanOnALossyLink(benchmark::State& state) { PlanBench(state, 200, static_cast<int>(state.range(0))); }
BENCHMARK(BM_PlanOnALossyLink)
    ->Arg(0)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  // A launch of its own for the cold start-up: already in the lab, it only shows its window.
  if (argc == 5 && std::string(argv[1]) == "--cold-start") {
    int qtArgc = 1;
    return ColdStartChild(argv[2], std::stoll(argv[3]), argv[4], qtArgc, argv);
  }
  std::string why;
  if (!lab::Isolate(why)) {
    std::cerr << "lab_bench: " << why << "\n";
    return 1;
  }
  gLab = lab::NetLab::Create(8, why);
  if (!gLab) {
    std::cerr << "lab_bench: " << why << "\n";
    return 1;
  }
  gLab->StartEmulator(0, {"--count", "5", "--first", "10.77.1.10"});
  // Five devices behind each further subnet, for the search with many addresses.
  for (int n = 2; n < gLab->Subnets(); ++n) {
    gLab->StartEmulator(n, {"--count", "5", "--first", "10.77." + std::to_string(n + 1) + ".10", "--mac-prefix",
                            "02:00:0" + std::to_string(n + 1)});
  }
  gLab->AddDeviceAddress(1, "192.168.0.66/24");  // the factory address of the plan's devices
  gLab->EnterComputer();
  // The other benchmarks search from the first two subnets' addresses only.
  for (int n = 2; n < gLab->Subnets(); ++n) gLab->ComputerIpCommand({"addr", "flush", "dev", "pc" + std::to_string(n)});
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gLab.reset();
  return 0;
}
