// What the engine records every change in before it sends it: the journal, or a fake in tests.
// Each way a change is sent (Alter, "Assign addresses", the Site view's Apply plan, `dorix set`,
// `dorix apply`, an undo) goes through the engine and so through this, with no code of its own.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "journal/Journal.h"
#include "journal/JournalEntry.h"

namespace dorix {

class ChangeRecorder {
 public:
  virtual ~ChangeRecorder() = default;

  // The changes of one run recorded, on the disk when this returns: only then may they be sent.
  // Throws JournalError, saying why, when they cannot be: then none of them is sent.
  virtual std::vector<JournalEntry> RecordRun(const std::vector<Change>& changes) = 0;
  // The device's answer to a change recorded, and the verdict that completes it. Throw
  // JournalError when they cannot be recorded (the change has left by then).
  virtual JournalAnswer Answer(const QString& id, JournalAnswer::Kind kind) = 0;
  virtual JournalVerdict Complete(const QString& id, JournalVerdict::Kind kind, const QStringList& details) = 0;
  // The verdicts of one run (a plan's devices) at once; here one by one, in the journal in one
  // write. Throws JournalError as Complete does.
  virtual std::vector<JournalVerdict> CompleteRun(const std::vector<Journal::VerdictOf>& verdicts) {
    std::vector<JournalVerdict> done;
    for (const Journal::VerdictOf& v : verdicts) done.push_back(Complete(v.id, v.kind, v.details));
    return done;
  }
};

// The journal of a folder as the engine records in it.
class JournalRecorder final : public ChangeRecorder {
 public:
  explicit JournalRecorder(Journal journal) : journal_(std::move(journal)) {}

  std::vector<JournalEntry> RecordRun(const std::vector<Change>& changes) override {
    return journal_.RecordRun(changes);
  }
  JournalAnswer Answer(const QString& id, JournalAnswer::Kind kind) override { return journal_.Answer(id, kind); }
  JournalVerdict Complete(const QString& id, JournalVerdict::Kind kind, const QStringList& details) override {
    return journal_.Complete(id, kind, details);
  }
  std::vector<JournalVerdict> CompleteRun(const std::vector<Journal::VerdictOf>& verdicts) override {
    return journal_.CompleteRun(verdicts);
  }
  const Journal& Get() const { return journal_; }

 private:
  Journal journal_;
};

// This program's version, "1.5.0".
QString ProgramVersion();
// The journal in the user's data folder (JournalFolder()), recorded as this computer and user.
std::unique_ptr<ChangeRecorder> SystemJournal();

}  // namespace dorix
