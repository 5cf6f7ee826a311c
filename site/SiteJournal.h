// The journal as a program with a site open records in it: each change says which site was open
// (its name and file) and the device's label there, and the site keeps its own copy of the
// changes to its devices, with their answers and verdicts, so that their history travels with
// the file.
#pragma once

#include <functional>

#include "journal/ChangeRecorder.h"
#include "site/OpenSite.h"

namespace dorix {

// The name a site is known by: its own, else its file's, else "new site".
QString SiteNameOf(const OpenSite& site);

class SiteJournal final : public ChangeRecorder {
 public:
  // `site` gives the site open at the time of each record; null when none is. A site open
  // read-only (another window writes its file) names the changes but keeps no copy.
  SiteJournal(ChangeRecorder& journal, std::function<OpenSite*()> site) : journal_(journal), site_(std::move(site)) {}

  std::vector<JournalEntry> RecordRun(const std::vector<Change>& changes) override;
  JournalAnswer Answer(const QString& id, JournalAnswer::Kind kind) override;
  JournalVerdict Complete(const QString& id, JournalVerdict::Kind kind, const QStringList& details) override;
  std::vector<JournalVerdict> CompleteRun(const std::vector<Journal::VerdictOf>& verdicts) override;

 private:
  ChangeRecorder& journal_;
  std::function<OpenSite*()> site_;
};

}  // namespace dorix
