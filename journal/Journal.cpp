#include "journal/Journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "journal/JournalFile.h"
#include "platform/Account.h"

namespace dorix {
namespace {

const QString kCurrentName = QStringLiteral("journal.jsonl");
const QString kLockName = QStringLiteral("journal.lock");
constexpr qint64 kReadPiece = 4 * 1024 * 1024;

// "journal.12.jsonl": 12. Nothing for any other name.
std::optional<int> NumberOf(const QString& name) {
  if (!name.startsWith(QLatin1String("journal.")) || !name.endsWith(QLatin1String(".jsonl"))) return std::nullopt;
  const QStringView digits = QStringView(name).sliced(8, name.size() - 8 - 6);
  if (digits.isEmpty() || digits.size() > 9 || digits.front() == u'0') return std::nullopt;
  int n = 0;
  for (const QChar c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    n = n * 10 + (c.unicode() - u'0');
  }
  return n;
}

std::vector<std::pair<int, QString>> NumberedFiles(const QString& folder) {
  std::vector<std::pair<int, QString>> files;
  // Matched by hand, not by a name filter: a filter is a regular expression, whose per-thread
  // stack the MinGW runtime cannot free when a thread that recorded ends.
  const QStringList names = QDir(folder).entryList(QDir::Files);
  for (const QString& name : names) {
    if (const auto n = NumberOf(name)) files.emplace_back(*n, name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The newest change of a file of `size` bytes, read from its end backwards by `read(offset, n)`.
template <class Read>
std::optional<JournalEntry> LastChange(qint64 size, const Read& read) {
  qint64 end = size;
  qint64 step = 16 * 1024;
  QByteArray carry;  // the start of the line that the later piece began with
  while (end > 0) {
    const qint64 start = std::max<qint64>(0, end - step);
    const QByteArray piece = read(start, end - start) + carry;
    // Lines from the last one back; the piece's first part may be the end of a line only.
    qsizetype stop = piece.size();
    while (stop > 0) {
      const qsizetype newline = piece.lastIndexOf('\n', stop - 1);
      if (newline < 0 && start > 0) break;
      const LineRead line = ReadJournalLine(QByteArrayView(piece).sliced(newline + 1, stop - newline - 1));
      if (const auto* entry = std::get_if<JournalEntry>(&line.line)) return *entry;
      stop = newline < 0 ? 0 : newline;
    }
    carry = piece.left(stop);
    if (carry.size() > kMaxJournalLineBytes) carry.clear();
    end = start;
    step *= 4;
  }
  return std::nullopt;
}

std::optional<JournalEntry> LastChangeOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return LastChange(file.size(), [&](qint64 offset, qint64 n) {
    file.seek(offset);
    return file.read(n);
  });
}

}  // namespace

QString JournalFolder() { return AccountDataFolder() + QStringLiteral("/DORIX Search"); }

QStringList JournalFiles(const QString& folder) {
  QStringList paths;
  const QDir dir(folder);
  for (const auto& [n, name] : NumberedFiles(folder)) paths << dir.filePath(name);
  if (QFileInfo::exists(dir.filePath(kCurrentName))) paths << dir.filePath(kCurrentName);
  return paths;
}

History ReadHistory(const QString& folder) {
  const QStringList paths = JournalFiles(folder);
  std::vector<JournalFileReader::Lines> reads(static_cast<std::size_t>(paths.size()));
  std::atomic<std::size_t> next = 0;
  const auto readFiles = [&] {
    for (std::size_t i; (i = next++) < reads.size();) {
      QFile file(paths[static_cast<qsizetype>(i)]);
      // A device in a file's place (/dev/zero) would be read without end.
      if (!QFileInfo(file.fileName()).isFile()) {
        reads[i] = JournalFileReader::Unread(QStringLiteral("cannot be read (it is not a file)"));
        continue;
      }
      if (!file.open(QIODevice::ReadOnly)) {
        reads[i] = JournalFileReader::Unread(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
        continue;
      }
      // In pieces: a file of any size is read in bounded memory.
      JournalFileReader reader;
      while (true) {
        const QByteArray piece = file.read(kReadPiece);
        const bool last = piece.size() < kReadPiece;
        reader.ReadPiece(piece, last);
        if (last) break;
      }
      reads[i] = reader.Take();
    }
  };
  // The files are read side by side, a thread each up to the computer's cores: reading the
  // lines is most of the time, and folding them is quick.
  const std::size_t threads =
      std::min<std::size_t>(reads.size(), std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  std::vector<std::thread> running;
  for (std::size_t t = 1; t < threads; ++t) running.emplace_back(readFiles);
  readFiles();
  for (std::thread& t : running) t.join();

  HistoryReader history;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    history.Fold(QFileInfo(paths[static_cast<qsizetype>(i)]).fileName(), std::move(reads[i]));
  }
  return history.Finish();
}

Journal::Journal(QString folder, Recorder recorder, JournalOptions options)
    : folder_(std::move(folder)), recorder_(std::move(recorder)), options_(std::move(options)) {}

QString Journal::Path() const { return QDir(folder_).filePath(kCurrentName); }

QDateTime Journal::Now() const {
  const QDateTime now = options_.clock ? options_.clock() : QDateTime::currentDateTime();
  return now.toOffsetFromUtc(now.offsetFromUtc());
}

void Journal::Add(const MakeLines& makeLines, bool needsLastChange, bool rotate) {
  const QString lockPath = QDir(folder_).filePath(kLockName);
  std::optional<JournalLock> lock;
  try {
    lock.emplace(lockPath, options_.lockWaitMs);
  } catch (const Exception&) {
    // The first change of a new journal makes its folder.
    if (QDir(folder_).exists() || !QDir().mkpath(folder_)) throw;
    lock.emplace(lockPath, options_.lockWaitMs);
  }
  const QString path = Path();
  std::optional<AppendFile> file(std::in_place, path);
  if (rotate && file->Size() >= options_.rotateBytes) {
    // Moved to the next number: the older files keep their names, so that a note naming one
    // stays true. When it cannot be moved (another program reading it on Windows), the file
    // grows on and is moved at a later change.
    const auto numbered = NumberedFiles(folder_);
    const int next = numbered.empty() ? 1 : numbered.back().first + 1;
    file.reset();
    if (QDir(folder_).rename(kCurrentName, QStringLiteral("journal.%1.jsonl").arg(next))) SyncFolder(folder_);
    file.emplace(path);
  }
  std::optional<JournalEntry> lastChange;
  if (needsLastChange) {
    lastChange = LastChange(file->Size(), [&](qint64 offset, qint64 n) { return file->Read(offset, n); });
    if (!lastChange) {
      // A file just moved aside, or one that ends in a plan's verdicts only.
      const auto numbered = NumberedFiles(folder_);
      for (auto f = numbered.rbegin(); f != numbered.rend() && !lastChange; ++f) {
        lastChange = LastChangeOf(QDir(folder_).filePath(f->second));
      }
    }
  }
  const bool made = file->Size() == 0;
  // A line cut short by a crash stays a line of its own, skipped by the reader, and never
  // takes the new line with it.
  QByteArray bytes = made ? HeaderLine() : file->Read(file->Size() - 1, 1) == "\n" ? QByteArray() : QByteArray("\n");
  bytes += makeLines(lastChange);
  file->Append(bytes);
  if (made) SyncFolder(folder_);
}

JournalEntry Journal::Record(const Change& change) { return RecordRun({change}).front(); }

std::vector<JournalEntry> Journal::RecordRun(const std::vector<Change>& changes) {
  if (changes.empty()) return {};
  const QString mac = QString::fromLatin1(changes.front().sent.mac.Text());
  const QString what = changes.size() == 1
                           ? QStringLiteral("The change to %1 was not sent").arg(mac)
                           : QStringLiteral("The changes to %1 devices were not sent").arg(changes.size());
  const auto unrecordable = [&](const Change& c, const QString& why) {
    const QString which = changes.size() == 1
                              ? QStringLiteral("it")
                              : QStringLiteral("the change to %1").arg(QString::fromLatin1(c.sent.mac.Text()));
    return JournalError(QStringLiteral("%1: the journal cannot hold %2 (%3).").arg(what, which, why).toStdString());
  };
  const QDateTime now = Now();
  std::vector<JournalEntry> entries;
  for (const Change& c : changes) {
    if (!c.run.isEmpty() && !ReadEntryId(c.run)) throw unrecordable(c, QStringLiteral("its run is no entry id"));
    if (c.by == SentBy::Undo && !ReadEntryId(c.undoes)) {
      throw unrecordable(c, QStringLiteral("the entry it undoes is not named by its id"));
    }
    JournalEntry e;
    e.time = now;
    e.recorder = recorder_;
    e.change = c;
    if (c.by != SentBy::Undo) e.change.undoes.clear();
    entries.push_back(std::move(e));
  }
  const auto makeLines = [&](const std::optional<JournalEntry>& last) {
    std::uint32_t key, sequence = 0;
    if (last) {
      key = *ReadEntryId(last->journal);
      sequence = EntrySequence(key, *ReadEntryId(last->id));
    } else {
      // A new journal: its key makes its ids unlike another journal's.
      key = QRandomGenerator::system()->generate();
    }
    QByteArray lines;
    const QString run = changes.front().run;
    for (JournalEntry& e : entries) {
      e.journal = IdText(key);
      e.id = EntryId(key, ++sequence);
      e.change.run = !run.isEmpty() ? run : entries.front().id;
      QByteArray line = ChangeLine(e);
      // What is written is what the history reads back: a change that it would refuse (a
      // label too long, say) is never recorded, and so never sent.
      LineRead read = ReadJournalLine(QByteArrayView(line).chopped(1));
      auto* back = std::get_if<JournalEntry>(&read.line);
      if (!back) throw unrecordable(e.change, read.why);
      e = std::move(*back);
      lines += line;
    }
    return lines;
  };
  try {
    Add(makeLines, true, true);
  } catch (const JournalError&) {
    throw;
  } catch (const Exception& e) {
    throw JournalError(QStringLiteral("%1: the journal %2 cannot be written (%3).")
                           .arg(what, QDir::toNativeSeparators(Path()), QString::fromUtf8(e.what()))
                           .toStdString());
  }
  return entries;
}

JournalAnswer Journal::Answer(const QString& id, JournalAnswer::Kind kind) {
  const JournalAnswer answer{kind, Now()};
  const QByteArray line = AnswerLine(id, answer);
  try {
    if (!ReadEntryId(id)) throw Exception("it names no entry id");
    Add([&](const auto&) { return line; }, false, false);
  } catch (const Exception& e) {
    throw JournalError(QStringLiteral("The answer to entry %1 could not be recorded in the journal %2 (%3).")
                           .arg(id, QDir::toNativeSeparators(Path()), QString::fromUtf8(e.what()))
                           .toStdString());
  }
  return answer;
}

JournalVerdict Journal::Complete(const QString& id, JournalVerdict::Kind kind, const QStringList& details) {
  JournalVerdict verdict{kind, details, Now()};
  const QByteArray line = VerdictLine(id, verdict);
  try {
    if (!ReadEntryId(id)) throw Exception("it names no entry id");
    const LineRead read = ReadJournalLine(QByteArrayView(line).chopped(1));
    const auto* back = std::get_if<LineRead::Verdict>(&read.line);
    if (!back) throw Exception(read.why.toStdString());
    verdict = back->verdict;
    Add([&](const auto&) { return line; }, false, false);
  } catch (const Exception& e) {
    throw JournalError(QStringLiteral("The verdict on entry %1 could not be recorded in the journal %2 (%3).")
                           .arg(id, QDir::toNativeSeparators(Path()), QString::fromUtf8(e.what()))
                           .toStdString());
  }
  return verdict;
}

std::vector<JournalVerdict> Journal::CompleteRun(const std::vector<VerdictOf>& verdicts) {
  std::vector<JournalVerdict> done;
  if (verdicts.empty()) return done;
  const QDateTime now = Now();
  QByteArray lines;
  QString id;
  try {
    for (const VerdictOf& v : verdicts) {
      id = v.id;
      if (!ReadEntryId(v.id)) throw Exception("it names no entry id");
      const QByteArray line = VerdictLine(v.id, {v.kind, v.details, now});
      const LineRead read = ReadJournalLine(QByteArrayView(line).chopped(1));
      const auto* back = std::get_if<LineRead::Verdict>(&read.line);
      if (!back) throw Exception(read.why.toStdString());
      done.push_back(back->verdict);
      lines += line;
    }
    id = verdicts.size() == 1 ? verdicts.front().id
                              : QStringLiteral("%1 and %2 more").arg(verdicts.front().id).arg(verdicts.size() - 1);
    Add([&](const auto&) { return lines; }, false, false);
  } catch (const Exception& e) {
    throw JournalError(QStringLiteral("The verdict on entry %1 could not be recorded in the journal %2 (%3).")
                           .arg(id, QDir::toNativeSeparators(Path()), QString::fromUtf8(e.what()))
                           .toStdString());
  }
  return done;
}

History Journal::Read() const {
  // Under the lock when it can be had, so that no file moves aside while it is read; a journal
  // in a folder that cannot be written is read all the same.
  std::optional<JournalLock> lock;
  try {
    lock.emplace(QDir(folder_).filePath(kLockName), options_.lockWaitMs);
  } catch (const Exception&) {
  }
  return ReadHistory(folder_);
}

}  // namespace dorix
