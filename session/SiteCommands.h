// The site as the window's commands handle it: open, save, import a plan, export it as built,
// keep it saved, and never lose it at the close.
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <optional>

#include "platform/Preferences.h"
#include "session/FormContext.h"

namespace dorix {

inline constexpr const char* kSiteFilter = "DORIX Search site (*.json)";
inline constexpr const char* kCsvFilter = "CSV (*.csv *.txt)";

class SiteCommands {
 public:
  SiteCommands(const FormContext& context, Preferences& preferences) : c_(context), preferences_(preferences) {}

  // "Open site...": the file the user picks. A file that is not a site is refused with why, and
  // the site open stays as it was.
  void OpenAsked();
  // The site at path (from the command line, or offered again); false, having said why, when it
  // is none.
  bool Open(const QString& path);
  // At start-up, when no site was given: the site open last, offered again.
  void OfferLast();
  // "Save site", "Save site as...".
  void Save();
  void SaveAs();
  // "Import plan...": a plan by MAC from a spreadsheet's CSV. Every line that cannot be taken is
  // listed with why, and nothing changes; else each device's label and plan go into the site (a
  // new one when none is open). True when the plan was taken.
  bool ImportAsked();
  // "Export as-built...": the site with each device's state and last-seen values, as CSV.
  void ExportAsBuiltAsked();
  // The name a file of the open site is offered under: the site's name (or its file's) and
  // `suffix`, "Hall B-as-built.pdf".
  QString SuggestedName(const QString& suffix) const;
  // After each command: a site that changed is saved to its file (nothing is lost). A site with
  // no file of its own yet is kept in the window until it is saved, and asked about at the close.
  // A site whose only change since it was last saved is the watch's last-seen values waits until
  // the seen values' interval (a minute) has passed since then.
  void Keep();
  // The same without waiting: when the watch stops, and before the close.
  void KeepNow();
  // The watch's search: the site's devices found now are last seen now, in the site at once and
  // saved at most once a minute while nothing else changes.
  void NoteSeen(const DeviceList& found, const QDateTime& now);
  void SetSeenSaveInterval(int ms) { seenSaveMs_ = ms; }
  // Before the window closes: true when nothing of the site would be lost, or the user agrees.
  bool MayClose();
  // The window's caption: its own, then the open site's name, and whether it is read-only or
  // has changes not saved.
  QString Caption(const QString& base) const;
  // "New site from the found devices": a site of no file yet, with every listed device in it,
  // last seen now. Nothing when a site is open.
  void NewFromFound(const QDateTime& now);
  // "Reload site": the site read again from its file, this window's changes kept over it or
  // dropped (asked when there are any).
  void Reload();
  // Why the open site's changes are not saved, or cannot be, said where it is edited; empty
  // when they are saved.
  QString Trouble() const;
  // A line that names devices by MAC, with each one's site label beside its MAC.
  QString NamedBySite(const QString& line) const;
  // The listed devices with the site's notes (after the site changed).
  void NoteListed();

 private:
  bool SaveKept(bool waitForSeen);
  // The site's changes are not in its file (the watch's last-seen values waiting their minute
  // do not count).
  bool Unsaved() const;
  // The file changed since this window read it: said once, with the choice to read it again
  // keeping this window's changes; true when the site was then saved.
  bool FileChangedAsked();

  FormContext c_;
  Preferences& preferences_;
  QString keepFailure_;          // the last failure of Keep, said once
  bool fileChangeSaid_ = false;  // the file changed by another: said, and the user chose to keep the site unsaved
  // The site as the watch's last-seen values left it, when they are its only change since it
  // was saved; and when it was last saved (or opened).
  std::optional<Site> seenOnly_;
  QElapsedTimer saved_;
  int seenSaveMs_ = 60000;
};

}  // namespace dorix
