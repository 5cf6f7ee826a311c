/*
 * Handles the one site in c_.state.site: opening, saving, importing a plan, exporting, reloading,
 * and deciding when its changes reach the disk. ImportAsked and NoteSeen edit the site in memory;
 * Keep, KeepNow and MayClose write it through SaveKept. seenOnly_ holds a copy of the site while
 * last-seen values are its only change, and saved_ times how long those may wait. keepFailure_ and
 * fileChangeSaid_ keep the same trouble from being said after every command. Open, NewFromFound
 * and Reload clear these three marks, then call NoteListed so that the table shows the site's
 * notes.
 */
#include "session/SiteCommands.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "platform/ErrorText.h"
#include "platform/SaveFile.h"
#include "site/Site.h"
#include "site/SiteCsv.h"
#include "table/DeviceTable.h"

namespace dorix {
namespace {

// Falls back from the site's own name to its file's, less the last suffix only: "hall.b.json"
// gives "hall.b".
QString NameOf(const OpenSite& open) {
  if (!open.Get().name.isEmpty()) return open.Get().name;
  return open.HasFile() ? QFileInfo(open.Path()).completeBaseName() : QStringLiteral("new site");
}

}  // namespace

bool SiteCommands::Open(const QString& path) {
  auto opened = OpenSite::Open(path);
  // The result is either a reason or a site. Returning here, before the assignment below, leaves
  // the site already open untouched.
  if (auto* why = std::get_if<QString>(&opened)) {
    c_.dialogs.ShowError(QStringLiteral("The site %1 cannot be opened. %2").arg(path, *why));
    return false;
  }
  // The site held before is destroyed here without a question, so a caller that may have one open
  // asks MayClose first, as OpenAsked does.
  c_.state.site = std::move(std::get<std::unique_ptr<OpenSite>>(opened));
  keepFailure_.clear();
  fileChangeSaid_ = false;
  seenOnly_.reset();
  // Opening counts as a save: the first last-seen values wait a whole interval from now.
  saved_.start();
  preferences_.SetLastSite(c_.state.site->Path());
  if (c_.state.site->ReadOnly()) {
    c_.dialogs.ShowMessage(QStringLiteral("The site %1 is read-only here: %2. \"Save site as...\" keeps a copy of "
                                          "your changes.")
                               .arg(c_.state.site->Path(), c_.state.site->ReadOnlyWhy()));
  }
  NoteListed();
  return true;
}

void SiteCommands::OpenAsked() {
  if (!MayClose()) return;  // the open site's unsaved changes are asked about first
  const auto path = c_.dialogs.AskOpenPath(QString::fromLatin1(kSiteFilter));
  if (path) Open(*path);
}

void SiteCommands::OfferLast() {
  const auto last = preferences_.LastSite();
  if (!last || c_.state.site || !QFileInfo::exists(*last)) return;
  if (c_.dialogs.Ask(QStringLiteral("Open the site %1 again?").arg(*last))) Open(*last);
}

void SiteCommands::Save() {
  if (!c_.state.site) return;
  // OpenSite::Save throws in both of these cases, so the user is asked for another file instead.
  if (!c_.state.site->HasFile() || c_.state.site->ReadOnly()) {
    SaveAs();
    return;
  }
  if (c_.state.site->FileChanged()) {
    fileChangeSaid_ = false;  // asked for: asked again
    FileChangedAsked();
    return;
  }
  // A failure is thrown on to the caller; the marks below are then left as they were, and the site
  // still counts as changed.
  c_.state.site->Save();
  keepFailure_.clear();
  seenOnly_.reset();
  saved_.start();
}

void SiteCommands::SaveAs() {
  if (!c_.state.site) return;
  const auto path =
      c_.dialogs.AskSavePath(NameOf(*c_.state.site) + QStringLiteral(".json"), QString::fromLatin1(kSiteFilter));
  if (!path) return;
  // Throws when the new file is locked elsewhere or cannot be written. The site then keeps its old
  // file and lock, and the last site in the preferences stays the same.
  c_.state.site->SaveAs(*path);
  keepFailure_.clear();
  fileChangeSaid_ = false;
  seenOnly_.reset();
  saved_.start();
  preferences_.SetLastSite(c_.state.site->Path());
}

bool SiteCommands::ImportAsked() {
  // A site this window has read-only takes no plan: it would never be saved.
  if (c_.state.site && c_.state.site->ReadOnly()) {
    c_.dialogs.ShowError(Trouble());
    return false;
  }
  const auto path = c_.dialogs.AskOpenPath(QString::fromLatin1(kCsvFilter));
  if (!path) return false;
  auto read = ReadPlanFile(*path);
  if (const QString* error = std::get_if<QString>(&read)) {
    c_.dialogs.ShowError(*error);
    return false;
  }
  const PlanImport& plan = std::get<PlanImport>(read);
  // All or nothing: a single bad line refuses the plan before the site is touched.
  if (!plan.problems.isEmpty()) {
    constexpr qsizetype kShown = 30;
    QStringList shown = plan.problems.mid(0, kShown);
    // With 42 problems, 30 are listed and the last line reads "... and 12 more."
    if (plan.problems.size() > kShown) shown << QStringLiteral("... and %1 more.").arg(plan.problems.size() - kShown);
    c_.dialogs.ShowError(QStringLiteral("Nothing was imported from %1: these lines cannot be taken.\n\n%2")
                             .arg(*path, shown.join(u'\n')));
    return false;
  }
  // Made only once the plan is accepted, so a refused import leaves no empty site behind. It has
  // no file yet, and SaveKept passes it over until SaveAs gives it one.
  if (!c_.state.site) {
    Site site;
    site.name = QFileInfo(*path).completeBaseName();
    c_.state.site = OpenSite::New(std::move(site));
  }
  TakePlan(c_.state.site->Edit(), plan.devices);
  NoteListed();
  return true;
}

void SiteCommands::ExportAsBuiltAsked() {
  if (!c_.state.site) return;
  const auto path = c_.dialogs.AskSavePath(NameOf(*c_.state.site) + QStringLiteral("-as-built.csv"));
  if (!path) return;
  SaveFileAtomically(*path, AsBuiltCsv(c_.state.site->Get(), c_.state.devices), QStringLiteral("The as-built list"));
}

QString SiteCommands::SuggestedName(const QString& suffix) const {
  return (c_.state.site ? NameOf(*c_.state.site) : QStringLiteral("new site")) + suffix;
}

void SiteCommands::Keep() { SaveKept(true); }

void SiteCommands::KeepNow() { SaveKept(false); }

// False means nothing was written, whether there was nothing to do, it was too early, or the save
// failed.
bool SiteCommands::SaveKept(bool waitForSeen) {
  OpenSite* site = c_.state.site.get();
  if (!site || !site->Changed() || !site->HasFile() || site->ReadOnly()) return false;
  // With seenSaveMs_ at 60000 and a save 20 seconds ago, last-seen values alone wait. Had a label
  // been edited as well, the site would differ from seenOnly_ and be saved at once. The whole-site
  // comparison comes last, as the costliest test.
  if (waitForSeen && seenOnly_ && saved_.isValid() && saved_.elapsed() < seenSaveMs_ && site->Get() == *seenOnly_) {
    return false;
  }
  // Tested before saving because Save throws on a changed file, which would give an error where
  // the user should get a choice.
  if (site->FileChanged()) return FileChangedAsked();
  try {
    site->Save();
    keepFailure_.clear();
    seenOnly_.reset();
    saved_.start();
    return true;
  } catch (const std::exception& e) {
    // Said once: the changes stay in the window, and the close asks about them.
    const QString why = OneLine(e);
    // Shown only when the reason differs from the last one. It is stored either way, since Trouble
    // repeats it while the changes stay unsaved.
    if (why != keepFailure_) c_.dialogs.ShowError(why);
    keepFailure_ = why;
    return false;
  }
}

void SiteCommands::NoteSeen(const DeviceList& found, const QDateTime& now) {
  OpenSite* site = c_.state.site.get();
  if (!site) return;
  // A search that heard none of the site's devices must not touch the site, or it would count as
  // an edit to save.
  const bool any =
      std::any_of(found.begin(), found.end(), [&](const Device& d) { return site->Get().Find(d.Mac()) != nullptr; });
  if (!any) return;
  // Worked out before the update below, which changes the values compared. A relabelled device
  // makes this false, so seenOnly_ is emptied and the next Keep does not wait.
  const bool onlySeen = !site->Changed() || (seenOnly_ && site->Get() == *seenOnly_);
  UpdateLastSeen(site->Edit(), found, now);
  if (onlySeen) {
    seenOnly_ = site->Get();
  } else {
    seenOnly_.reset();
  }
  // A site that was never opened or saved has no running timer, and SaveKept skips the wait
  // without one.
  if (!saved_.isValid()) saved_.start();
}

bool SiteCommands::MayClose() {
  OpenSite* site = c_.state.site.get();
  if (!site || !site->Changed()) return true;
  if (site->HasFile() && !site->ReadOnly()) {
    KeepNow();
    // Still changed after KeepNow means the save failed or the user declined to read the file
    // again, so the question below decides.
    if (!site->Changed()) return true;
  }
  return c_.dialogs.Ask(
      QStringLiteral("The site \"%1\" has changes that are not saved. Close it anyway?").arg(NameOf(*site)));
}

bool SiteCommands::FileChangedAsked() {
  OpenSite* site = c_.state.site.get();
  if (fileChangeSaid_) return false;  // the caption and the Site view say it meanwhile
  // Set before the answer, so after a No, or a failed reload, Keep stays quiet until Save, SaveAs,
  // Reload or another site clears it.
  fileChangeSaid_ = true;
  const bool again = c_.dialogs.Ask(
      QStringLiteral("The site file %1 changed since this window read it: it is not overwritten.\n\n"
                     "Read it again now, keeping this window's changes over what it holds? With No, this window "
                     "keeps its site unsaved: \"Reload site\" reads the file again later (keeping or dropping "
                     "the changes), \"Save site as...\" keeps this window's site in another file.")
          .arg(site->Path()));
  if (!again) return false;
  // Merges three states: the bytes last read or written, this window's site, and the file as it is
  // now.
  if (const QString why = site->Reload(true); !why.isEmpty()) {
    c_.dialogs.ShowError(QStringLiteral("The site %1 cannot be read again. %2").arg(site->Path(), why));
    return false;
  }
  fileChangeSaid_ = false;
  seenOnly_.reset();
  NoteListed();
  // The merge can come out equal to the file, and then there is nothing to write.
  if (site->Changed()) {
    site->Save();
    saved_.start();
  }
  return true;
}

void SiteCommands::Reload() {
  OpenSite* site = c_.state.site.get();
  if (!site || !site->HasFile()) return;
  // Last-seen values alone do not count as unsaved: no question is asked, and they are dropped for
  // what the file holds.
  const bool keep =
      Unsaved() &&
      c_.dialogs.Ask(QStringLiteral("Keep this window's changes to the site \"%1\" over what its file holds now? With "
                                    "No, they are dropped and the site is as the file has it.")
                         .arg(NameOf(*site)));
  if (const QString why = site->Reload(keep); !why.isEmpty()) {
    c_.dialogs.ShowError(QStringLiteral("The site %1 cannot be read again. %2").arg(site->Path(), why));
    return;
  }
  fileChangeSaid_ = false;
  keepFailure_.clear();
  seenOnly_.reset();
  saved_.start();
  NoteListed();
}

void SiteCommands::NewFromFound(const QDateTime& now) {
  if (c_.state.site) return;
  Site site;
  for (const Device& d : c_.state.devices) site.AddFound(d, now);
  c_.state.site = OpenSite::New(std::move(site));
  keepFailure_.clear();
  fileChangeSaid_ = false;
  seenOnly_.reset();
  NoteListed();
}

// Narrower than Changed(), which MayClose uses so that waiting last-seen values are still written
// at the close.
bool SiteCommands::Unsaved() const {
  const OpenSite* site = c_.state.site.get();
  return site && site->Changed() && !(seenOnly_ && site->Get() == *seenOnly_);
}

QString SiteCommands::Trouble() const {
  const OpenSite* site = c_.state.site.get();
  if (!site) return {};
  // Comes first because it holds even without changes; ImportAsked relies on that for its error
  // text.
  if (site->ReadOnly()) {
    return QStringLiteral(
               "Read-only: the site %1 is open in another DORIX Search window, and it is not changed here. "
               "\"Save site as...\" makes a copy this window can change.")
        .arg(site->Path());
  }
  if (!Unsaved()) return {};
  if (!site->HasFile()) return QStringLiteral("Not saved yet: \"Save site as...\" gives the site its file.");
  // Reads the file from disk, so it is left until the cheaper tests have passed.
  if (site->FileChanged()) {
    return QStringLiteral(
        "Not saved: the site file changed since this window read it. \"Reload site\" reads it "
        "again, \"Save site as...\" keeps this window's site in another file.");
  }
  return keepFailure_.isEmpty() ? QString() : QStringLiteral("Not saved: ") + keepFailure_;
}

QString SiteCommands::NamedBySite(const QString& line) const {
  const OpenSite* site = c_.state.site.get();
  if (!site) return line;
  // Matches six upper-case hex pairs parted by single spaces; other spellings stay unnamed.
  static const QRegularExpression kMac(QStringLiteral("\\b(?:[0-9A-F]{2} ){5}[0-9A-F]{2}\\b"));
  QString named;
  qsizetype from = 0;
  for (auto it = kMac.globalMatch(line); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Copies the text up to and including the MAC, so a label lands right after it: 00 0E 0C 05 00
    // 01 "Door 1". A MAC the site does not know, or has no label for, is copied as it is.
    named += line.mid(from, m.capturedEnd() - from);
    from = m.capturedEnd();
    const auto mac = MacAddress::Read(m.captured().toStdString());
    const SiteDevice* d = mac ? site->Get().Find(*mac) : nullptr;
    if (d && !d->label.isEmpty()) named += QStringLiteral(" \"%1\"").arg(d->label);
  }
  return named + line.mid(from);
}

QString SiteCommands::Caption(const QString& base) const {
  if (!c_.state.site) return base;
  return base + QStringLiteral(" - ") + NameOf(*c_.state.site) +
         (c_.state.site->ReadOnly() ? QStringLiteral(" (read-only)") : QString()) +
         (Unsaved() && !c_.state.site->ReadOnly() ? QStringLiteral(" (not saved)") : QString());
}

void SiteCommands::NoteListed() {
  if (!c_.state.site) return;
  // The notes go into the devices first, since the grid is then filled from them.
  NoteSite(c_.state.devices, c_.state.site->Get());
  ShowDevices(c_.view.Grid(), c_.state.devices);
}

}  // namespace dorix
