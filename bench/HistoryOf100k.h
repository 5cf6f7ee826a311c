// A journal of 100,000 changes for the benchmarks that open and filter a history: 5,000 devices
// of one site, each change with its verdict, in files of 10 MB as the journal moves them aside.
// Made once per program, in a temporary folder of the current one.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "journal/History.h"
#include "journal/Journal.h"
#include "tests/Records.h"

namespace dorix::bench {

inline const Recorder kRecorder{"LAPTOP-7", "anna", "1.5.0"};

inline QString Here() { return QDir::currentPath() + QStringLiteral("/journal-bench-XXXXXX"); }

inline Change ChangeFor(int i) {
  Change c;
  c.by = i % 3 ? SentBy::Assign : SentBy::Alter;
  DeviceRecord before = test::Device(static_cast<std::uint8_t>(i), Ipv4Address(192, 168, 0, 66));
  before.mac = MacAddress::FromNumber(0x000E0C000000ull + static_cast<std::uint64_t>(i % 5000));
  c.before = before;
  c.sent = AlterSettings{before.mac,
                         Ipv4Address(Ipv4Address(10, 77, 0, 0).Number() + static_cast<std::uint32_t>(i % 60000)),
                         {255, 255, 0, 0},
                         {10, 77, 0, 1},
                         5051,
                         "10.77.0.5",
                         static_cast<std::uint16_t>(i)};
  c.label = QStringLiteral("Door %1").arg(i % 5000);
  c.siteName = QStringLiteral("Plant 3, hall B");
  c.siteFile = QStringLiteral("/home/anna/sites/plant3.json");
  return c;
}

// A journal of 100,000 changes, each with its verdict, in files of 10 MB as the journal moves
// them aside; written once for the benchmarks below.
class HundredThousand {
 public:
  static constexpr int kEntries = 100000;
  static QString Folder() {
    static HundredThousand made;
    return made.dir_.path();
  }

 private:
  HundredThousand() : dir_(Here()) {
    QFile file;
    int number = 0;
    const auto open = [&] {
      if (file.isOpen()) {
        file.close();
        QDir(dir_.path()).rename(QStringLiteral("journal.jsonl"), QStringLiteral("journal.%1.jsonl").arg(++number));
      }
      file.setFileName(dir_.filePath("journal.jsonl"));
      file.open(QIODevice::WriteOnly);
      file.write(HeaderLine());
    };
    open();
    QDateTime t(QDate(2026, 1, 5), QTime(8, 0), Qt::OffsetFromUTC, 3600);
    for (int i = 0; i < kEntries; ++i) {
      if (file.size() >= kJournalRotateBytes) open();
      JournalEntry e;
      e.id = EntryId(0x7d1e22a0, static_cast<std::uint32_t>(i + 1));
      e.journal = IdText(0x7d1e22a0);
      e.time = t = t.addSecs(90);
      e.recorder = kRecorder;
      e.change = ChangeFor(i);
      e.change.run = e.id;
      file.write(ChangeLine(e));
      using K = JournalVerdict::Kind;
      file.write(VerdictLine(
          e.id, JournalVerdict{i % 7 ? K::Confirmed : K::NotApplied,
                               i % 7 ? QStringList() : QStringList{"address still 192.168.0.66"}, t.addSecs(8)}));
    }
    file.close();
    std::fprintf(stderr, "journal of %d entries: %lld files\n", kEntries,
                 static_cast<long long>(JournalFiles(dir_.path()).size()));
  }
  QTemporaryDir dir_;
};

}  // namespace dorix::bench
