#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "app/EventsDialog.h"
#include "app/IdentifyDialog.h"
#include "journal/ChangeRecorder.h"
#include "platform/AdapterQuery.h"
#include "platform/Dialogs.h"
#include "platform/Preferences.h"
#include "platform/Shell.h"
#include "platform/UdpEndpoint.h"
#include "platform/Waits.h"
#include "search/ReplyStore.h"
#include "session/AlterRun.h"
#include "session/FormState.h"
#include "session/FormView.h"
#include "session/SearchRun.h"
#include "session/SiteCommands.h"
#include "session/WindowWatch.h"
#include "site/SiteJournal.h"

namespace Ui {
class TSearchFrm;
}
class QAction;
class QLineEdit;
class QSystemTrayIcon;
class QTimer;

namespace dorix {

class CountedDialogs;
class PlanRunDialog;

// What the window needs of the system; tests hand in their own.
struct FormServices {
  // The window's IdUDPServer.
  std::unique_ptr<UdpEndpoint> endpoint;
  std::unique_ptr<AdapterQuery> adapters;
  std::unique_ptr<Waits> waits;
  std::unique_ptr<Dialogs> dialogs;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<Preferences> preferences;
  // Who answers for an address on the links, asked before a new address is given.
  std::unique_ptr<AddressProbe> probe;
  // Where every change is recorded before it is sent; none given: the journal in the user's
  // data folder.
  std::unique_ptr<ChangeRecorder> journal;

  static FormServices System();
};

// The main window. Its handlers carry the names of the controls that raise them; each runs
// inside the error guard and hands its work to the discovery and config classes.
class TSearchFrm : public QWidget, private FormView {
  Q_OBJECT
 public:
  // Opens the endpoint, runs FormCreate (with the site in `siteFile` open, when given), and
  // leaves the window ready to be shown.
  explicit TSearchFrm(FormServices services, const QString& siteFile = {}, QWidget* parent = nullptr);
  ~TSearchFrm() override;

  // Centred on the screen; on a screen too small for it, within the screen's free area, its
  // controls in a scrolled area.
  void ShowCentred();
  // The watch's times (tests make them short).
  void SetWatchTimes(const WatchTimes& times);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The handlers, under the names of the controls that raise them.
  void FormCreate();
  void ExitFrmClick();
  void SearchModeClick();  // RadioButton1 and RadioButton2
  void IPRefreshClick();
  void BitBtn1Click();
  void IdUDPServerUDPRead(std::span<const std::uint8_t> datagram, const Peer& from);
  void StringGridClick();
  void StringGridDblClick();
  void AlterClick();
  // The table's context menu and its commands.
  void StringGridContextMenu(const QPoint& pos);
  void FillFreeAddressClick();
  void CopyRowsClick();
  void ExportClick();
  void AssignAddressesClick();
  // The site: its file, its view, a plan imported, the as-built list and report; the changes line.
  void OpenSiteClick();
  void SaveSiteClick();
  void SaveSiteAsClick();
  void SiteClick();
  void NewSiteClick();
  void ReloadSiteClick();
  void ImportPlanClick();
  void ExportAsBuiltClick();
  void ExportAsBuiltReportClick();
  void SearchChangesClick();
  // The watch: its check box and interval, each of its searches, the Events list, Identify.
  void WatchClick();
  void WatchTimerFire();
  void EventsClick();
  void IdentifyClick();
  // The journal: the changes sent, and their undo.
  void HistoryClick();
  // One search of the watch; the window works meanwhile, but no handler starts until it ends.
  void WatchSearch();
  // The next watch search this long from now (the interval, or Identify's).
  void ScheduleWatch();
  // A handler, a box or a menu is open: the watch waits (they search for themselves, or are
  // about what a search would change).
  bool WatchPaused() const;
  bool Watching() const;
  void IdentifyEnded();
  IdentifyContext::Offer LabelOffer(const WatchEvent& device) const;
  bool GiveLabel(const WatchEvent& device, const QString& label);
  void SelectAndShow(MacAddress mac);
  void Notify(const std::vector<WatchEvent>& events);
  void SetNotifying(bool on);
  // The end of a handler: the site kept saved, a close asked for meanwhile carried out.
  void HandlerDone();
  // After each handler: the site kept saved, and the caption naming it.
  void SiteDone();
  // The device rows that have a selected cell, in order; the current row when none has.
  std::vector<int> SelectedDeviceRows() const;
  // Copy, Export and Assign addresses enabled when there is something to act on.
  void UpdateTableActions();

  // FormView
  StringGrid& Grid() override;
  QString Text(Field field) const override;
  void SetText(Field field, const QString& text) override;
  bool SpecificAddressChecked() const override;
  int SweepProgress() const override;
  void SetSweepProgress(int hosts) override;
  void SetSearching(bool searching) override;
  void ShowReport(const QStringList& lines) override;
  void ShowSearchChanges(const QString& summary, const QStringList& details) override;

  FormContext Context();
  QLineEdit* Edit(Field field) const;
  void ApplyDesignedFonts();
  void FitScreen();
  void FitCaptions();
  void Guarded(const std::function<void()>& handler);
  // "Export as-built report...": the open site as a PDF, saved whole or not at all.
  void ExportAsBuiltReport();
  // A plan's dialog, open until it closes. The window takes no input meanwhile, but it is not
  // blocked as under a modal dialog: its close asks whether to stop the plan and waits for it.
  void RunPlanDialog(PlanRunDialog& dialog);

  std::unique_ptr<Ui::TSearchFrm> ui_;
  // Before the endpoint, so that it outlives the endpoint's receiving thread, which writes it:
  // members go in the reverse order.
  ReplyStore store_;
  FormServices services_;
  FormState state_;
  // services_.journal, with the open site's name, file and labels, keeping the site's copy.
  SiteJournal journal_;
  SearchRun search_;
  AlterRun alter_;
  SiteCommands site_;
  WindowWatch watch_;
  CountedDialogs* counted_;  // services_.dialogs, counting the boxes open
  QAction* fillFreeAddress_;
  QAction* copyRows_;
  QAction* exportTable_;
  QAction* assignAddresses_;
  QAction* openSite_;
  QAction* saveSite_;
  QAction* saveSiteAs_;
  QAction* siteView_;
  QAction* newSite_;
  QAction* reloadSite_;
  QAction* importPlan_;
  QAction* exportAsBuilt_;
  QAction* exportAsBuiltReport_;
  QAction* events_;
  QAction* identify_;
  QAction* history_;
  QString baseCaption_;
  QStringList changedDevices_;  // what the changes line names, one device a line
  int handlersRunning_ = 0;
  bool closeRequested_ = false;
  PlanRunDialog* planDialog_ = nullptr;  // open now

  // The watch.
  WatchTimes watchTimes_;
  QTimer* watchTimer_;
  bool watchSearching_ = false;
  bool watchStopAsked_ = false;  // the check box cleared during a search
  int watchHeld_ = 0;            // the table's menu is open
  // Handlers asked for during a watch's search, run once it ends, in order.
  std::vector<std::function<void()>> deferred_;
  QStringList watchTroubles_;  // said once while they stay the same
  QPointer<EventsDialog> eventsDialog_;
  QPointer<IdentifyDialog> identifyDialog_;
  QSystemTrayIcon* tray_ = nullptr;
  bool notifying_ = false;
};

}  // namespace dorix
