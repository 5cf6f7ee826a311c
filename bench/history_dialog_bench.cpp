// The window's History with a journal of 100,000 changes: opened (the journal read, the list
// filled and painted) and filtered as the user types (each key runs the filter and repaints).
//
// Run it from the build folder: the journal is made in a temporary folder of the current one.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>

#include "app/HistoryDialog.h"
#include "bench/HistoryOf100k.h"
#include "tests/Fakes.h"

namespace {

using namespace dorix;
using namespace dorix::bench;

HistoryContext Context(test::FakeDialogs& dialogs, const QString& folder) {
  return {dialogs, [folder] { return ReadHistory(folder); }, {}, folder};
}

// From the click to the list on the screen: the dialog made, the journal read and filtered,
// the first rows painted.
void BM_OpenHistoryDialog_100k(benchmark::State& state) {
  const QString folder = HundredThousand::Folder();
  test::FakeDialogs dialogs;
  for (auto _ : state) {
    HistoryDialog dialog(Context(dialogs, folder));
    dialog.show();
    dialog.findChild<QTableView*>("HistoryTable")->viewport()->repaint();
    if (dialog.ShownEntries().size() != HundredThousand::kEntries) state.SkipWithError("not all listed");
  }
}
BENCHMARK(BM_OpenHistoryDialog_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// A filter of the open dialog typed, to the list repainted (the filter emptied again between
// the measurements): 0 a text in no column, so every column of every entry is looked at; 1 a
// label; 2 a MAC; 3 a first day.
void BM_TypeInHistoryFilter_100k(benchmark::State& state) {
  const QString folder = HundredThousand::Folder();
  test::FakeDialogs dialogs;
  HistoryDialog dialog(Context(dialogs, folder));
  dialog.show();
  const std::pair<const char*, QString> typed[] = {{"HistoryFilter", QStringLiteral("nowhere at all")},
                                                   {"HistoryLabel", QStringLiteral("Door 42")},
                                                   {"HistoryMac", QStringLiteral("00:0e:0c:00:00:2a")},
                                                   {"HistoryFrom", QStringLiteral("2026-02-02")}};
  const auto& [field, text] = typed[state.range(0)];
  QLineEdit* edit = dialog.findChild<QLineEdit*>(field);
  QTableView* table = dialog.findChild<QTableView*>("HistoryTable");
  int shown = 0;
  for (auto _ : state) {
    edit->setText(text);
    table->viewport()->repaint();
    shown = table->model()->rowCount();
    state.PauseTiming();
    edit->clear();
    state.ResumeTiming();
  }
  state.counters["shown"] = shown;
}
BENCHMARK(BM_TypeInHistoryFilter_100k)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
