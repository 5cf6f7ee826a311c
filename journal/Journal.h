// The journal: every change the program sends, recorded before it is sent and completed when it
// is checked, in an append-only file in the user's data folder (docs/journal-format.md).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "journal/JournalEntry.h"
#include "journal/JournalLines.h"
#include "platform/Errors.h"

namespace dorix {

// Past this size the file is moved aside (journal.1.jsonl, journal.2.jsonl, ...) and a new
// one started.
inline constexpr qint64 kJournalRotateBytes = 10 * 1024 * 1024;
// How long a program waits for another one that is adding to the same journal.
inline constexpr int kJournalLockWaitMs = 5000;

// Something could not be recorded: a change that was to be recorded is then not sent.
class JournalError : public Exception {
 public:
  using Exception::Exception;
};

// Where the journal is kept, whichever program records: the user's data folder of DORIX
// Search, "~/.local/share/DORIX Search" on Linux, "%LOCALAPPDATA%\DORIX Search" on Windows;
// "$XDG_DATA_HOME/DORIX Search" on either where XDG_DATA_HOME is set.
QString JournalFolder();

struct JournalOptions {
  qint64 rotateBytes = kJournalRotateBytes;
  int lockWaitMs = kJournalLockWaitMs;
  // The time now, with its offset from UTC; the system's clock when empty.
  std::function<QDateTime()> clock;
};

// The journal of one folder, as one program records in it. Other programs may record in the
// same folder at the same time: each addition is made under the folder's lock.
class Journal {
 public:
  Journal(QString folder, Recorder recorder, JournalOptions options = {});

  const QString& Folder() const { return folder_; }
  QString Path() const;  // the current file: <folder>/journal.jsonl

  // Records the change and returns once it is on the disk: only then may it be sent. Gives the
  // entry as the journal now holds it, with its id and time. Throws JournalError when it
  // cannot be recorded (a full disk, a folder that cannot be written): "The change to 00 0E 0C
  // 0A FF 01 was not sent: the journal /home/anna/.local/share/DORIX Search/journal.jsonl
  // cannot be written (No space left on device)."
  JournalEntry Record(const Change& change);
  // The changes of one run (the devices of a plan) recorded at once, with one wait for the
  // disk, before the first of them is sent. Every entry's run is the first one's id (or the
  // first change's run, when it names one). All are recorded, or none.
  std::vector<JournalEntry> RecordRun(const std::vector<Change>& changes);
  // The device's answer to the change of entry `id`, and the check's verdict, which completes
  // it. Each adds a line; the latest of each kind counts. Throws JournalError as Record does.
  JournalAnswer Answer(const QString& id, JournalAnswer::Kind kind);
  JournalVerdict Complete(const QString& id, JournalVerdict::Kind kind, const QStringList& details = {});
  // The verdicts of one run (a plan's devices after its check) in one write, with one wait for
  // the disk. All are recorded, or none.
  struct VerdictOf {
    QString id;
    JournalVerdict::Kind kind = JournalVerdict::Kind::NotVerified;
    QStringList details;
  };
  std::vector<JournalVerdict> CompleteRun(const std::vector<VerdictOf>& verdicts);

  // Every entry of every file, newest first, with a note for each line skipped.
  History Read() const;

 private:
  QDateTime Now() const;
  // Under the folder's lock: moves a full file aside when `rotate`, then appends the lines that
  // `makeLines` makes, given the newest change the journal holds when `needsLastChange`.
  using MakeLines = std::function<QByteArray(const std::optional<JournalEntry>& lastChange)>;
  void Add(const MakeLines& makeLines, bool needsLastChange, bool rotate);

  QString folder_;
  Recorder recorder_;
  JournalOptions options_;
};

// The journal's files in a folder, oldest first: journal.1.jsonl, journal.2.jsonl, ..., then
// journal.jsonl, the current one. Only those that exist.
QStringList JournalFiles(const QString& folder);
// All of them read, as Journal::Read does, without the lock.
History ReadHistory(const QString& folder);

}  // namespace dorix
