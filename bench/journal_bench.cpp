// The journal: what recording adds to a change (the line written and on the disk before the
// change may leave), and a history of 100,000 entries opened and filtered.
//
// Run it from a folder on the disk the journal would be on (the build folder): the journal is
// made in a temporary folder of the current one, so that each sync reaches that disk.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/HistoryOf100k.h"
#include "change/AddressChange.h"
#include "change/PlanRun.h"
#include "commissioning/AddressPlan.h"
#include "journal/ChangeRecorder.h"
#include "journal/History.h"
#include "journal/Journal.h"
#include "protocol/Messages.h"
#include "tests/Fakes.h"
#include "tests/Listing.h"
#include "tests/Records.h"
#include "tools/devsim/Emulator.h"

namespace {

using namespace dorix;
using namespace dorix::bench;

// One change recorded, with its sync: what Alter, a plan's device or dorix set waits for before
// its datagram leaves.
void BM_RecordOneChange(benchmark::State& state) {
  QTemporaryDir dir(Here());
  Journal journal(dir.path(), kRecorder);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(journal.Record(ChangeFor(++i)).id);
}
BENCHMARK(BM_RecordOneChange)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Alter's change from the call to its answer, as the window and `dorix` send it (SendChange on
// the engine, the device accepting at once behind a fake endpoint, no wait): recorded in the
// journal on this disk (the change, then its answer, each on the disk), against the same with
// a journal kept in memory. The difference is what recording adds to a change.
void BM_AlterChange(benchmark::State& state) {
  const bool onDisk = state.range(0) == 1;
  QTemporaryDir dir(Here());
  JournalRecorder file{Journal(dir.path(), kRecorder)};
  test::FakeSystem system;
  system.adapters.SetAddresses({"10.0.0.9"});
  system.endpoint.onSend = [&](const std::string&) {
    const auto accepted = AlterReply(true);
    system.store.HandleDatagram({accepted.begin(), accepted.end()});
  };
  Engine engine = system.Engine();
  if (onDisk) engine.journal = &file;
  int i = 0;
  for (auto _ : state) {
    const Change c = ChangeFor(++i);
    system.journal.entries.clear();
    system.endpoint.payloads.clear();
    system.endpoint.log.clear();
    const ChangeResult r = SendChange(engine, {c.sent, AlterForm::Full}, {SentBy::Alter, c.before, {}});
    if (r.outcome != AlterOutcome::Accepted || !r.entry) state.SkipWithError("the change was not accepted");
  }
  state.SetLabel(onDisk ? "journal on disk" : "journal in memory");
}
BENCHMARK(BM_AlterChange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// "Assign addresses" for 100 devices through the engine (PlanRun: every change recorded in one
// write before the first leaves, sent, checked by a search the emulated devices answer at once,
// every verdict recorded in one write), the journal on this disk against one kept in memory.
void BM_PlanRun100(benchmark::State& state) {
  const bool onDisk = state.range(0) == 1;
  QTemporaryDir dir(Here());
  JournalRecorder file{Journal(dir.path(), kRecorder)};
  test::FakeSystem system;
  system.adapters.SetAddresses({"10.0.0.9"});
  std::unique_ptr<devsim::Emulator> emulator;
  system.endpoint.onSend = [&](const std::string&) {
    for (const auto& a : emulator->Handle(system.endpoint.payloads.back())) {
      system.store.HandleDatagram(a.bytes, {Ipv4Address(10, 0, 0, 9), 2}, {a.from, !a.broadcast});
    }
  };
  Engine engine = system.Engine();
  if (onDisk) engine.journal = &file;
  int confirmed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    emulator = std::make_unique<devsim::Emulator>(devsim::GenerateDevices(100, Ipv4Address(10, 0, 0, 10)));
    DeviceList listed;
    for (const auto& d : emulator->Devices()) listed.push_back(test::AsDevice(d.record));
    const AddressPlan plan = MakePlan(listed, {"10.0.0.120", "255.255.255.0", "", "", "", "", "0"}, {});
    system.journal.entries.clear();
    system.endpoint.payloads.clear();
    system.endpoint.log.clear();
    state.ResumeTiming();
    const PlanResult r = PlanRun(engine, SentBy::Assign).Run(plan, {});
    confirmed = static_cast<int>(std::count_if(r.verdicts.begin(), r.verdicts.end(),
                                               [](const auto& v) { return v && v->kind == Verdict::Kind::Confirmed; }));
  }
  if (confirmed != 100) state.SkipWithError("not every device was confirmed");
  state.SetLabel(onDisk ? "journal on disk" : "journal in memory");
}
BENCHMARK(BM_PlanRun100)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the journal already holding a full file and a plan's verdicts after the last
// change: the next change's number is found further back.
void BM_RecordAfterAPlansVerdicts(benchmark::State& state) {
  QTemporaryDir dir(Here());
  {
    QFile file(dir.filePath("journal.jsonl"));
    file.open(QIODevice::WriteOnly);
    file.write(HeaderLine());
    JournalEntry e;
    for (int i = 0; file.size() < kJournalRotateBytes - 200000; ++i) {
      e.id = EntryId(0x7d1e22a0, static_cast<std::uint32_t>(i + 1));
      e.journal = IdText(0x7d1e22a0);
      e.time = QDateTime::currentDateTime();
      e.recorder = kRecorder;
      e.change = ChangeFor(i);
      e.change.run = e.id;
      file.write(ChangeLine(e));
    }
    for (int i = 0; i < 250; ++i) {
      file.write(VerdictLine(e.id, JournalVerdict{JournalVerdict::Kind::Confirmed, {}, QDateTime::currentDateTime()}));
    }
    // On the disk before the measuring starts, so that the first sync does not carry it.
    file.flush();
    fdatasync(file.handle());
  }
  Journal journal(dir.path(), kRecorder);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(journal.Record(ChangeFor(++i)).id);
}
BENCHMARK(BM_RecordAfterAPlansVerdicts)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A plan's 250 devices recorded at once before the first is sent: one sync for all.
void BM_RecordARunOf250(benchmark::State& state) {
  QTemporaryDir dir(Here());
  Journal journal(dir.path(), kRecorder);
  std::vector<Change> plan;
  for (int i = 0; i < 250; ++i) plan.push_back(ChangeFor(i));
  for (auto _ : state) benchmark::DoNotOptimize(journal.RecordRun(plan).size());
  state.counters["per change"] = benchmark::Counter(250 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordARunOf250)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor under it: a line's bytes appended to a file and synced, by the system alone.
void BM_SyncedAppendAlone(benchmark::State& state) {
  QTemporaryDir dir(Here());
  JournalEntry e;
  e.id = e.journal = e.change.run = QStringLiteral("3f2a9c1e");
  e.time = QDateTime::currentDateTime();
  e.recorder = kRecorder;
  e.change = ChangeFor(1);
  const QByteArray line = ChangeLine(e);
  QFile file(dir.filePath("plain"));
  file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  for (auto _ : state) {
    file.write(line);
    benchmark::DoNotOptimize(fdatasync(file.handle()));
  }
}
BENCHMARK(BM_SyncedAppendAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_OpenHistory_100k(benchmark::State& state) {
  const QString folder = HundredThousand::Folder();
  for (auto _ : state) {
    const History h = ReadHistory(folder);
    if (h.entries.size() != HundredThousand::kEntries || !h.notes.empty()) state.SkipWithError("not all read");
    benchmark::DoNotOptimize(h.entries.data());
  }
}
BENCHMARK(BM_OpenHistory_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opened, then filtered by a text that is in no column (every column of every entry looked
// at), by a MAC, and by a week.
void BM_OpenAndFilterHistory_100k(benchmark::State& state) {
  const QString folder = HundredThousand::Folder();
  const QDateTime week(QDate(2026, 2, 2), QTime(0, 0), Qt::OffsetFromUTC, 3600);
  std::size_t found = 0;
  for (auto _ : state) {
    const History h = ReadHistory(folder);
    HistoryFilter text;
    text.text = QStringLiteral("nowhere at all");
    found = FilterHistory(h.entries, text).size();
    HistoryFilter mac;
    mac.mac = MacAddress::FromNumber(0x000E0C000000ull + 42);
    found += FilterHistory(h.entries, mac).size();
    HistoryFilter dates;
    dates.from = week;
    dates.until = week.addDays(7);
    found += FilterHistory(h.entries, dates).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_OpenAndFilterHistory_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The filter alone, as each key typed in the filter runs it: a text that no entry holds.
void BM_FilterByText_100k(benchmark::State& state) {
  const History h = ReadHistory(HundredThousand::Folder());
  HistoryFilter filter;
  filter.text = QStringLiteral("nowhere at all");
  for (auto _ : state) benchmark::DoNotOptimize(FilterHistory(h.entries, filter).size());
}
BENCHMARK(BM_FilterByText_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
