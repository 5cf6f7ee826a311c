/*
 * Sends each record, answer and verdict to the wrapped journal first, then copies what the journal
 * gave back into the open site. RecordRun settles which changes the site holds; the later calls
 * find them there by id and pass over the rest. The open site is asked for anew in each call, as
 * it may be another one, or none, by then.
 */
#include "site/SiteJournal.h"

#include <QDir>
#include <QFileInfo>

namespace dorix {

QString SiteNameOf(const OpenSite& site) {
  if (!site.Get().name.isEmpty()) return site.Get().name;
  // Only the last suffix is dropped: north.hall.json gives "north.hall".
  return site.HasFile() ? QFileInfo(site.Path()).completeBaseName() : QStringLiteral("new site");
}

std::vector<JournalEntry> SiteJournal::RecordRun(const std::vector<Change>& changes) {
  OpenSite* site = site_ ? site_() : nullptr;
  if (!site) return journal_.RecordRun(changes);
  std::vector<Change> described = changes;
  for (Change& c : described) {
    // A change that already names a site or a file keeps both as they came.
    if (c.siteName.isEmpty() && c.siteFile.isEmpty()) {
      c.siteName = SiteNameOf(*site).left(kMaxSiteNameLength);
      if (site->HasFile()) c.siteFile = QDir::toNativeSeparators(QFileInfo(site->Path()).absoluteFilePath());
    }
    if (c.label.isEmpty()) {
      if (const SiteDevice* d = site->Get().Find(c.sent.mac)) c.label = d->label;
    }
  }
  std::vector<JournalEntry> entries = journal_.RecordRun(described);
  if (site->ReadOnly()) return entries;
  // Only once the journal holds them: the site never has a change the journal does not.
  for (const JournalEntry& e : entries) {
    // A change to a device the site does not list stays in the journal alone, and an id already
    // kept is not added again.
    if (site->Get().Find(e.Mac()) && !site->Get().FindChange(e.id)) site->Edit().KeepChange(e);
  }
  return entries;
}

JournalAnswer SiteJournal::Answer(const QString& id, JournalAnswer::Kind kind) {
  const JournalAnswer answer = journal_.Answer(id, kind);
  OpenSite* site = site_ ? site_() : nullptr;
  if (site && site->Get().FindChange(id)) site->Edit().KeepAnswer(id, answer);
  return answer;
}

JournalVerdict SiteJournal::Complete(const QString& id, JournalVerdict::Kind kind, const QStringList& details) {
  const JournalVerdict verdict = journal_.Complete(id, kind, details);
  OpenSite* site = site_ ? site_() : nullptr;
  if (site && site->Get().FindChange(id)) site->Edit().KeepVerdict(id, verdict);
  return verdict;
}

std::vector<JournalVerdict> SiteJournal::CompleteRun(const std::vector<Journal::VerdictOf>& verdicts) {
  std::vector<JournalVerdict> done = journal_.CompleteRun(verdicts);
  OpenSite* site = site_ ? site_() : nullptr;
  // Verdicts and results pair by position, so the loop ends with the shorter list.
  for (std::size_t i = 0; site && i < verdicts.size() && i < done.size(); ++i) {
    if (site->Get().FindChange(verdicts[i].id)) site->Edit().KeepVerdict(verdicts[i].id, done[i]);
  }
  return done;
}

}  // namespace dorix
