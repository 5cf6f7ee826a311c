#include "app/SearchFrm.h"

#include "app/NetworkMapView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QSystemTrayIcon>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <set>

#include "app/AsBuiltReport.h"
#include "app/AssignDialog.h"
#include "app/CountedDialogs.h"
#include "app/HistoryDialog.h"
#include "app/KeyFilter.h"
#include "app/SiteDialog.h"
#include "commissioning/AddressHolders.h"
#include "commissioning/AddressPlan.h"
#include "commissioning/FreeAddress.h"
#include "devices/DeviceFields.h"
#include "interfaces/LocalAddresses.h"
#include "platform/ErrorGuard.h"
#include "platform/SaveFile.h"
#include "platform/Spreadsheet.h"
#include "platform/ThreadedUdpEndpoint.h"
#include "platform/widgets/QtPlatform.h"
#include "platform/widgets/TextFit.h"
#include "session/Selection.h"
#include "session/UndoInWindow.h"
#include "table/DeviceTable.h"
#include "ui_SearchFrm.h"

// The window's icon is compiled into the library; a static library must ask for it.
static void InitResources() { Q_INIT_RESOURCE(dorix_search); }

namespace dorix {

FormServices FormServices::System() {
  FormServices s;
  s.endpoint = std::make_unique<ThreadedUdpEndpoint>();
  s.adapters = SystemAdapterQuery();
  s.waits = std::make_unique<SystemWaits>();
  s.dialogs = std::make_unique<QtDialogs>();
  s.shell = std::make_unique<DesktopShell>();
  s.preferences = SystemPreferences();
  s.probe = SystemAddressProbe();
  s.journal = SystemJournal();
  return s;
}

namespace {

// A window given no preferences keeps none.
class NoPreferences final : public Preferences {
 public:
  std::optional<QString> LastSite() override { return std::nullopt; }
  void SetLastSite(const QString&) override {}
};

// A window given no probe asks nothing of the links: every new address is unchecked.
FormServices& WithProbe(FormServices& s) {
  if (!s.probe) s.probe = NoAddressProbe();
  return s;
}

ChangeRecorder& JournalOf(FormServices& s) {
  if (!s.journal) s.journal = SystemJournal();
  return *s.journal;
}

Preferences& PreferencesOf(FormServices& s) {
  if (!s.preferences) s.preferences = std::make_unique<NoPreferences>();
  return *s.preferences;
}

// The window's boxes, counted while they wait: the watch does not search meanwhile.
FormServices Counted(FormServices s) {
  s.dialogs = std::make_unique<CountedDialogs>(std::move(s.dialogs));
  return s;
}

}  // namespace

TSearchFrm::TSearchFrm(FormServices services, const QString& siteFile, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TSearchFrm>()),
      services_(Counted(std::move(services))),
      journal_(JournalOf(services_), [this] { return state_.site.get(); }),
      search_(Context()),
      alter_(Context()),
      site_(Context(), PreferencesOf(services_)),
      watch_(Context(), site_),
      counted_(static_cast<CountedDialogs*>(services_.dialogs.get())) {
  state_.journal = &journal_;
  InitResources();
  ui_->setupUi(this);
  ApplyDesignedFonts();
  ui_->StringGrid->SetColWidths({20, 110, 110, 110, 100, 105, 110, 110, 110, 110});
  ui_->StringGrid->SetDefaultRowHeight(20);
  FitCaptions();
  // Tab stops every eight average characters, as in a standard edit control.
  ui_->Memo->setTabStopDistance(8 * QFontMetricsF(ui_->Memo->font()).averageCharWidth());

  connect(ui_->ExitFrm, &QPushButton::clicked, this, &TSearchFrm::ExitFrmClick);
  connect(ui_->IPRefresh, &QPushButton::clicked, this, &TSearchFrm::IPRefreshClick);
  connect(ui_->BitBtn1, &QPushButton::clicked, this, &TSearchFrm::BitBtn1Click);
  connect(ui_->Alter, &QPushButton::clicked, this, &TSearchFrm::AlterClick);
  // The pair is updated before either reports, as the handler expects; one rule serves both.
  connect(ui_->RadioButton1, &QRadioButton::toggled, this, &TSearchFrm::SearchModeClick);
  connect(ui_->RadioButton2, &QRadioButton::toggled, this, &TSearchFrm::SearchModeClick);
  // Releasing the mouse on the table, and moving its current cell by keyboard, select a device.
  connect(ui_->StringGrid, &StringGridView::CellReleased, this, &TSearchFrm::StringGridClick);
  connect(ui_->StringGrid, &StringGridView::CurrentCellMovedByKey, this, &TSearchFrm::StringGridClick);
  connect(ui_->StringGrid, &QAbstractItemView::doubleClicked, this, &TSearchFrm::StringGridDblClick);
  connect(ui_->StringGrid, &StringGridView::CurrentCellActivatedByKey, this, &TSearchFrm::StringGridDblClick);
  // Edit1KeyPress: digits and dots only, however the text comes in.
  ui_->Edit1->setValidator(new SweepAddressValidator(ui_->Edit1));

  // The table's own commands: a free address for a device, and the rows for a spreadsheet.
  fillFreeAddress_ = new QAction(this);
  fillFreeAddress_->setObjectName(QStringLiteral("FillFreeAddress"));
  connect(fillFreeAddress_, &QAction::triggered, this, &TSearchFrm::FillFreeAddressClick);
  copyRows_ = new QAction(QStringLiteral("Copy"), ui_->StringGrid);
  copyRows_->setObjectName(QStringLiteral("CopyRows"));
  copyRows_->setShortcut(QKeySequence::Copy);  // shown in the menu; the table takes the key itself
  copyRows_->setShortcutContext(Qt::WidgetShortcut);
  connect(copyRows_, &QAction::triggered, this, &TSearchFrm::CopyRowsClick);
  connect(ui_->StringGrid, &StringGridView::CopyRequested, this, &TSearchFrm::CopyRowsClick);
  // Many devices at once: an address plan, applied and verified.
  assignAddresses_ = new QAction(QStringLiteral("Assign addresses..."), this);
  assignAddresses_->setObjectName(QStringLiteral("AssignAddresses"));
  assignAddresses_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
  assignAddresses_->setShortcutContext(Qt::WindowShortcut);
  addAction(assignAddresses_);
  connect(assignAddresses_, &QAction::triggered, this, &TSearchFrm::AssignAddressesClick);
  exportTable_ = new QAction(QStringLiteral("Export..."), this);
  exportTable_->setObjectName(QStringLiteral("ExportTable"));
  connect(exportTable_, &QAction::triggered, this, &TSearchFrm::ExportClick);
  ui_->StringGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ui_->StringGrid, &QWidget::customContextMenuRequested, this, &TSearchFrm::StringGridContextMenu);
  // The table's commands follow what is listed and selected, for their keys as for the menu.
  QAbstractItemModel* rows = ui_->StringGrid->model();
  connect(rows, &QAbstractItemModel::rowsInserted, this, &TSearchFrm::UpdateTableActions);
  connect(rows, &QAbstractItemModel::rowsRemoved, this, &TSearchFrm::UpdateTableActions);
  connect(ui_->StringGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TSearchFrm::UpdateTableActions);
  connect(ui_->StringGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TSearchFrm::UpdateTableActions);
  UpdateTableActions();

  // The site: its file, its view, a plan from a spreadsheet, the as-built list.
  const auto command = [this](QAction*& action, const QString& text, const char* name, const QKeySequence& key,
                              void (TSearchFrm::*handler)()) {
    action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, handler);
  };
  command(openSite_, QStringLiteral("Open site..."), "OpenSite", QKeySequence(Qt::CTRL | Qt::Key_O),
          &TSearchFrm::OpenSiteClick);
  command(saveSite_, QStringLiteral("Save site"), "SaveSite", QKeySequence(Qt::CTRL | Qt::Key_S),
          &TSearchFrm::SaveSiteClick);
  command(saveSiteAs_, QStringLiteral("Save site as..."), "SaveSiteAs", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
          &TSearchFrm::SaveSiteAsClick);
  command(siteView_, QStringLiteral("Site..."), "SiteView", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
          &TSearchFrm::SiteClick);
  command(newSite_, QStringLiteral("New site from the found devices"), "NewSite", QKeySequence(),
          &TSearchFrm::NewSiteClick);
  command(reloadSite_, QStringLiteral("Reload site"), "ReloadSite", QKeySequence(), &TSearchFrm::ReloadSiteClick);
  command(importPlan_, QStringLiteral("Import plan..."), "ImportPlan", QKeySequence(Qt::CTRL | Qt::Key_I),
          &TSearchFrm::ImportPlanClick);
  command(exportAsBuilt_, QStringLiteral("Export as-built..."), "ExportAsBuilt", QKeySequence(),
          &TSearchFrm::ExportAsBuiltClick);
  command(exportAsBuiltReport_, QStringLiteral("Export as-built report..."), "ExportAsBuiltReport", QKeySequence(),
          &TSearchFrm::ExportAsBuiltReportClick);
  // The watch: what it said happened, and a device found by plugging it in.
  command(events_, QStringLiteral("Events..."), "Events", QKeySequence(Qt::CTRL | Qt::Key_E), &TSearchFrm::EventsClick);
  command(identify_, QStringLiteral("Identify..."), "Identify", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
          &TSearchFrm::IdentifyClick);
  // The journal of the changes sent, and their undo.
  command(history_, QStringLiteral("History..."), "History", QKeySequence(Qt::CTRL | Qt::Key_H),
          &TSearchFrm::HistoryClick);
  // The watch's check box and interval, on the line under the progress bar; the next search
  // starts an interval after the last one ended.
  watchTimer_ = new QTimer(this);
  watchTimer_->setSingleShot(true);
  connect(watchTimer_, &QTimer::timeout, this, &TSearchFrm::WatchTimerFire);
  connect(ui_->Watch, &QCheckBox::toggled, this, &TSearchFrm::WatchClick);
  connect(ui_->WatchInterval, &QSpinBox::valueChanged, this, [this] {
    // A new interval counts from now, not after the one under way.
    if (watchTimer_->isActive() && !watchSearching_) ScheduleWatch();
  });
  site_.SetSeenSaveInterval(watchTimes_.seenSaveMs);
  baseCaption_ = windowTitle();
  // The line under the progress bar says what changed since the search before; a click or
  // Space on it names which devices.
  connect(ui_->SearchChanges, &QPushButton::clicked, this, &TSearchFrm::SearchChangesClick);

  UdpEndpoint& endpoint = *services_.endpoint;
  endpoint.SetThreadedEvent(true);
  endpoint.SetDatagramHandler(
      [this](std::span<const std::uint8_t> datagram, const Peer& from) { IdUDPServerUDPRead(datagram, from); });
  // Open from the start, on every local address and a port the system chooses; that port is
  // kept for the whole run. A failure here ends the program at its top-level guard.
  endpoint.Open();

  if (!siteFile.isEmpty()) {
    Guarded([&] { site_.Open(siteFile); });
  }
  FormCreate();
  // The site open last is offered again once the window is up, when none was given.
  if (siteFile.isEmpty()) {
    QMetaObject::invokeMethod(
        this, [this] { Guarded([this] { site_.OfferLast(); }); }, Qt::QueuedConnection);
  }
}

// The endpoint's thread may still be running (a window closed by its system menu): it ends
// here, before anything it reads or writes goes.
TSearchFrm::~TSearchFrm() { services_.endpoint->Close(); }

FormContext TSearchFrm::Context() {
  return {*this,
          state_,
          store_,
          *services_.endpoint,
          *services_.waits,
          *services_.dialogs,
          *services_.adapters,
          *WithProbe(services_).probe};
}

void TSearchFrm::SetWatchTimes(const WatchTimes& times) {
  watchTimes_ = times;
  site_.SetSeenSaveInterval(times.seenSaveMs);
}

void TSearchFrm::ShowCentred() {
  FitScreen();
  if (const QScreen* s = screen()) {
    const QRect room = s->availableGeometry();
    QPoint at = room.center() - rect().center();
    // A window as tall or as wide as the free area starts at its top or left.
    at.setX(std::max(at.x(), room.left()));
    at.setY(std::max(at.y(), room.top()));
    move(at);
  }
  show();
}

// The window keeps its designed size and places wherever the screen's free area holds it (with
// room for the window's frame and caption). Where it does not (a small screen, or a large
// scale factor), the window is made as large as the area allows, and its controls, still at
// their designed places, lie in an area that scrolls (the focus moved by Tab scrolls to it).
void TSearchFrm::FitScreen() {
  const QScreen* s = screen();
  if (!s || findChild<QScrollArea*>(QStringLiteral("WindowScroll"), Qt::FindDirectChildrenOnly)) return;
  const QSize designed = size();
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  const QSize room = s->availableGeometry().size() - QSize(2 * frame, 2 * frame + caption);
  if (designed.width() <= room.width() && designed.height() <= room.height()) return;

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("WindowScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("WindowContent"));
  content->setFixedSize(designed);
  scroll->setWidget(content);  // inside the window first: the controls keep their Tab order
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w == scroll || w->isWindow()) continue;
    const bool hidden = w->isHidden();
    const QRect place = w->geometry();
    w->setParent(content);
    w->setGeometry(place);
    w->setVisible(!hidden);
  }
  // A scroll bar takes room beside or under what it scrolls, where the area has that room.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
  QSize fitted = designed;
  if (designed.height() > room.height()) fitted = QSize(fitted.width() + bar, room.height());
  if (designed.width() > room.width()) fitted = QSize(room.width(), fitted.height() + bar);
  fitted = fitted.boundedTo(room);
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setFixedSize(fitted);
  scroll->setGeometry(rect());
  scroll->show();
  // Wherever the focus goes in the window (Tab, a caption's letter, a search's end), the area
  // shows it.
  connect(qApp, &QApplication::focusChanged, scroll, [scroll, content](QWidget*, QWidget* now) {
    if (now && content->isAncestorOf(now)) scroll->ensureWidgetVisible(now, 0, 0);
  });
}

// The layout is designed at 96 pixels per inch and is not rescaled: its point sizes become
// the pixel heights they had there (8 pt is 11 pixels), in the system's sans font.
void TSearchFrm::ApplyDesignedFonts() {
  QList<QWidget*> widgets = {this};
  widgets += findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    QFont f = w->font();
    if (f.pointSizeF() <= 0) continue;  // inherited from a parent already converted
    f.setPixelSize(qRound(f.pointSizeF() * 96.0 / 72.0));
    w->setFont(f);
  }
}

// Every caption, and every value the table can hold in its fixed-format columns, fits its
// place in the system's font.
void TSearchFrm::FitCaptions() {
  // The captions of one font are narrowed alike: one narrower font for them all.
  std::vector<CaptionRoom> captions;
  for (QLabel* label : ui_->Panel2->findChildren<QLabel*>()) captions.push_back({label, label->text(), label->width()});
  for (QRadioButton* radio : {ui_->RadioButton1, ui_->RadioButton2}) {
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
                          style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio);
    captions.push_back({radio, radio->text(), radio->width() - indicator});
  }
  for (QPushButton* button : {ui_->IPRefresh, ui_->ExitFrm, ui_->BitBtn1, ui_->Alter}) {
    captions.push_back({button, button->text(), button->width() - 8});
  }
  FitCaptionWidths(captions);
  // The note wraps at blanks; its longest word must fit a line.
  const QStringList words = ui_->Label17->text().split(u' ', Qt::SkipEmptyParts);
  const QString longest = *std::max_element(words.begin(), words.end(), [this](const QString& a, const QString& b) {
    return TextWidth(ui_->Label17, a) < TextWidth(ui_->Label17, b);
  });
  FitTextWidth(ui_->Label17, longest, ui_->Label17->width() - 2);

  // The widest text each column of the table can hold must show whole in its designed width,
  // measured as the view measures a cell (text plus the style's margins). The font is narrowed,
  // then made smaller, just enough.
  const QString widest[col::kCount] = {
      "2000", "65535", "",     "255.255.255.255", "255.255.255.255", "255.255.255.255", "FF FF FF FF FF FF",
      "",     "65535", "65535"};
  StringGridView* grid = ui_->StringGrid;
  const auto fits = [&](const QFont& font) {
    for (int c = 1; c < col::kCount; ++c) {
      for (const QString& text : {widest[c], QString::fromLatin1(kHeadings[c])}) {
        QStyleOptionViewItem option;
        option.initFrom(grid);
        option.font = font;
        option.fontMetrics = QFontMetrics(font);
        option.features = QStyleOptionViewItem::HasDisplay;
        option.text = text;
        const int need = grid->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), grid).width();
        if (need > grid->columnWidth(c - 1)) return false;
      }
    }
    return true;
  };
  QFont font = grid->font();
  // Narrowing starts at the stretch the tightest text would need if the margins narrowed too
  // (they do not, so it is never too narrow), in steps of 5: each stretch tried is a font the
  // system has to make.
  int start = 100;
  if (!fits(font)) {
    const QFontMetrics designed(font);
    for (int c = 1; c < col::kCount; ++c) {
      for (const QString& text : {widest[c], QString::fromLatin1(kHeadings[c])}) {
        if (const int need = designed.horizontalAdvance(text); need > 0) {
          start = std::min(start, 100 * grid->columnWidth(c - 1) / need);
        }
      }
    }
    start = std::clamp(start / 5 * 5, 60, 100);
  }
  for (int stretch = start; stretch >= 60 && !fits(font); stretch -= 5) font.setStretch(stretch);
  for (int pixels = font.pixelSize(); pixels > 8 && !fits(font); --pixels) font.setPixelSize(pixels - 1);
  grid->setFont(font);
}

void TSearchFrm::Guarded(const std::function<void()>& handler) {
  // During a watch's search the window takes clicks and typing, but a handler waits until the
  // search has ended: no other search or change may start meanwhile.
  if (watchSearching_) {
    deferred_.push_back(handler);
    return;
  }
  // A plan's dialog is open: the window's own commands wait for it (its keys still reach the
  // window, which takes no other input meanwhile).
  if (planDialog_) return;
  ++handlersRunning_;
  RunGuarded(*services_.dialogs, handler);
  HandlerDone();
}

void TSearchFrm::HandlerDone() {
  if (handlersRunning_ == 1) SiteDone();
  --handlersRunning_;
  if (handlersRunning_ == 0 && closeRequested_) {
    closeRequested_ = false;
    deferred_.clear();
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
}

void TSearchFrm::RunPlanDialog(PlanRunDialog& dialog) {
  // What takes input in the window is disabled while the dialog is open, and enabled again
  // after, with the focus where it was.
  QList<QWidget*> disabled;
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->isWindow() && w->isEnabled()) disabled << w;
  }
  const QPointer<QWidget> focus = focusWidget();
  for (QWidget* w : disabled) w->setEnabled(false);
  planDialog_ = &dialog;
  QEventLoop loop;
  connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  dialog.setWindowModality(Qt::NonModal);
  // On a screen smaller than its designed size, the dialog opens as large as the screen's free
  // area allows (its layout fits its controls into it, and its columns give way).
  if (const QScreen* s = screen()) {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &dialog);
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
    const int room = s->availableGeometry().height() - 2 * frame - caption;
    const int across = s->availableGeometry().width() - 2 * frame;
    // Where even its least size is more, the network's map is drawn with smaller cells, and
    // left out where even that is not enough: the plan's rows say what it shows, and the
    // dialog's buttons stay in sight. (Not shown yet, the dialog is measured anew at once.)
    const auto tooLarge = [&] {
      for (QLayout* l : dialog.findChildren<QLayout*>()) l->invalidate();
      const QSize least = dialog.minimumSizeHint();
      return least.height() > room || least.width() > across;
    };
    if (auto* map = dialog.findChild<NetworkMapView*>(); map && tooLarge()) {
      for (int pixels = kDialogMapCellPixels - 1; pixels >= kLeastMapCellPixels && tooLarge(); --pixels) {
        map->SetCellPixels(pixels);
      }
      if (tooLarge()) map->hide();
    }
    // Still wider than the screen (a wider font): the row of buttons in two.
    if (auto* row = dialog.findChild<QHBoxLayout*>(QStringLiteral("buttons")); row && tooLarge()) {
      if (auto* parent = qobject_cast<QBoxLayout*>(row->parent())) {
        const int at = parent->indexOf(row);
        std::vector<QLayoutItem*> items;
        while (row->count() > 0) items.push_back(row->takeAt(0));
        auto* rows = new QGridLayout;
        const int half = static_cast<int>((items.size() + 1) / 2);
        for (int i = 0; i < static_cast<int>(items.size()); ++i) rows->addItem(items[i], i / half, i % half);
        parent->removeItem(row);
        delete row;
        parent->insertLayout(at, rows);
      }
    }
    tooLarge();
    if (dialog.width() > across) dialog.resize(std::max(across, dialog.minimumSizeHint().width()), dialog.height());
    if (dialog.height() > room) dialog.resize(dialog.width(), std::max(room, dialog.minimumSizeHint().height()));
  }
  dialog.show();
  dialog.activateWindow();
  loop.exec(QEventLoop::DialogExec);
  planDialog_ = nullptr;
  for (QWidget* w : disabled) w->setEnabled(true);
  // Back to the window, as after a modal dialog.
  if (isVisible()) activateWindow();
  if (focus) focus->setFocus();
}

void TSearchFrm::closeEvent(QCloseEvent* event) {
  // While a plan's dialog is open, the close waits for it: a plan running is asked about (it
  // goes on meanwhile), and on yes it stops at its next step; then the window closes.
  if (planDialog_) {
    event->ignore();
    if (planDialog_->Running()) {
      planDialog_->AskStopAndClose([this](bool yes) { closeRequested_ = yes; });
    } else {
      closeRequested_ = true;
      planDialog_->close();
    }
    return;
  }
  // A close asked for during a sweep ends the sweep at its next host, then the window closes
  // once the table and Refresh are done.
  if (handlersRunning_ > 0) {
    closeRequested_ = true;
    search_.Stop();
    event->ignore();
    return;
  }
  // Nothing of the site is lost at the close: saved, or asked about.
  bool mayClose = true;
  ++handlersRunning_;
  RunGuarded(*services_.dialogs, [&] { mayClose = site_.MayClose(); });
  --handlersRunning_;
  if (!mayClose) {
    event->ignore();
    return;
  }
  watchTimer_->stop();
  if (eventsDialog_) eventsDialog_->close();
  if (identifyDialog_) identifyDialog_->close();
  if (tray_) tray_->hide();
  event->accept();
}

void TSearchFrm::SiteDone() {
  RunGuarded(*services_.dialogs, [this] { site_.Keep(); });
  setWindowTitle(site_.Caption(baseCaption_));
  saveSite_->setEnabled(state_.site != nullptr);
  saveSiteAs_->setEnabled(state_.site != nullptr);
  newSite_->setEnabled(state_.site == nullptr && !state_.devices.empty());
  reloadSite_->setEnabled(state_.site != nullptr && state_.site->HasFile());
  exportAsBuilt_->setEnabled(state_.site != nullptr);
  exportAsBuiltReport_->setEnabled(state_.site != nullptr);
}

void TSearchFrm::OpenSiteClick() {
  Guarded([this] { site_.OpenAsked(); });
}

void TSearchFrm::SaveSiteClick() {
  Guarded([this] { site_.Save(); });
}

void TSearchFrm::SaveSiteAsClick() {
  Guarded([this] { site_.SaveAs(); });
}

void TSearchFrm::NewSiteClick() {
  Guarded([this] {
    if (state_.site) return;
    site_.NewFromFound(QDateTime::currentDateTime());
    QMetaObject::invokeMethod(this, &TSearchFrm::SiteClick, Qt::QueuedConnection);
  });
}

void TSearchFrm::ReloadSiteClick() {
  Guarded([this] { site_.Reload(); });
}

void TSearchFrm::ImportPlanClick() {
  Guarded([this] {
    if (site_.ImportAsked()) QMetaObject::invokeMethod(this, &TSearchFrm::SiteClick, Qt::QueuedConnection);
  });
}

void TSearchFrm::ExportAsBuiltClick() {
  Guarded([this] { site_.ExportAsBuiltAsked(); });
}

void TSearchFrm::ExportAsBuiltReportClick() {
  Guarded([this] { ExportAsBuiltReport(); });
}

void TSearchFrm::ExportAsBuiltReport() {
  if (!state_.site) return;
  const auto path = services_.dialogs->AskSavePath(site_.SuggestedName(QStringLiteral("-as-built.pdf")),
                                                   QStringLiteral("PDF (*.pdf)"));
  if (!path) return;
  const QByteArray pdf =
      AsBuiltReportPdf(state_.site->Get(), state_.devices,
                       AddressHolders(state_.inventory.report, state_.devices, services_.adapters->Neighbours()),
                       QDateTime::currentDateTime());
  SaveFileAtomically(*path, pdf, QStringLiteral("The as-built report"));
}

void TSearchFrm::SiteClick() {
  Guarded([this] {
    if (!state_.site && state_.devices.empty()) {
      services_.dialogs->ShowMessage(QStringLiteral(
          "No site is open: open one (Ctrl+O) or import a plan (Ctrl+I). Its devices are then listed here beside "
          "those found."));
      return;
    }
    // With no site open, the found devices are listed, and a site can be started from them.
    SiteViewContext context{Context(),
                            AddressHolders(state_.inventory.report, state_.devices, services_.adapters->Neighbours()),
                            [this] {
                              site_.Keep();
                              setWindowTitle(site_.Caption(baseCaption_));
                            },
                            [this] { RunGuarded(*services_.dialogs, [this] { site_.ExportAsBuiltAsked(); }); },
                            [this] { RunGuarded(*services_.dialogs, [this] { ExportAsBuiltReport(); }); },
                            [this] {
                              site_.NewFromFound(QDateTime::currentDateTime());
                              setWindowTitle(site_.Caption(baseCaption_));
                            },
                            [this] { return site_.Trouble(); }};
    SiteDialog dialog(std::move(context), this);
    RunPlanDialog(dialog);
    site_.NoteListed();
  });
}

void TSearchFrm::HistoryClick() {
  Guarded([this] {
    // The window records in the journal of the user's data folder; its history is read from there.
    const QString folder = JournalFolder();
    // With a site open, the changes its file keeps of its devices too, from other computers.
    const auto read = [this, folder] {
      History history = ReadHistory(folder);
      if (state_.site) AddEntries(history, state_.site->Get().changes);
      return history;
    };
    HistoryContext context{*services_.dialogs, read,
                           [this](const std::vector<const JournalEntry*>& entries, const PlanRunHooks& hooks) {
                             return UndoInWindow(Context(), entries, hooks).text;
                           },
                           folder};
    HistoryDialog dialog(std::move(context), this);
    dialog.exec();
  });
}

void TSearchFrm::SearchChangesClick() {
  Guarded([this] {
    if (changedDevices_.isEmpty()) return;
    constexpr qsizetype kShown = 40;
    QStringList shown;
    for (const QString& line : changedDevices_.mid(0, kShown)) shown << site_.NamedBySite(line);
    if (changedDevices_.size() > kShown)
      shown << QStringLiteral("... and %1 more.").arg(changedDevices_.size() - kShown);
    services_.dialogs->ShowMessage(ui_->SearchChanges->text() + QStringLiteral(":\n\n") + shown.join(u'\n'));
  });
}

void TSearchFrm::ShowSearchChanges(const QString& summary, const QStringList& details) {
  ui_->SearchChanges->setText(summary);
  ui_->SearchChanges->setEnabled(!details.isEmpty());
  changedDevices_ = details;
}

void TSearchFrm::FormCreate() {
  Guarded([this] {
    store_.SetAlterResult(ReplyStore::kNoAnswer);
    Context().Engine().TakeInventory();
    const QString base = SweepBase(state_.inventory.localIPs);
    if (!base.isEmpty()) ui_->Edit1->setText(base);
    WriteHeadings(Grid());
    search_.Run();
  });
}

void TSearchFrm::ExitFrmClick() {
  Guarded([this] {
    services_.endpoint->SetThreadedEvent(false);
    services_.endpoint->Close();
    close();
  });
}

void TSearchFrm::SearchModeClick() { ui_->Edit1->setEnabled(!ui_->RadioButton1->isChecked()); }

void TSearchFrm::IPRefreshClick() {
  Guarded([this] {
    // While the watch is on, Refresh is its search at once, updating the table in place.
    if (Watching()) {
      watchTimer_->start(0);
      return;
    }
    search_.Refresh();
  });
}

void TSearchFrm::BitBtn1Click() {
  Guarded([this] { search_.Stop(); });
}

void TSearchFrm::IdUDPServerUDPRead(std::span<const std::uint8_t> datagram, const Peer& from) {
  store_.HandleDatagram(datagram, from.local, {from.ip, from.unicast});
}

void TSearchFrm::StringGridClick() {
  Guarded([this] { dorix::SelectDevice(*this, state_); });
}

void TSearchFrm::StringGridDblClick() {
  Guarded([this] { dorix::OpenDevicePage(state_.DeviceAtRow(Grid().Row()), *services_.shell, *services_.dialogs); });
}

void TSearchFrm::StringGridContextMenu(const QPoint& pos) {
  // The menu waits for a watch's search to end, and the watch for the menu to close.
  if (watchSearching_) {
    deferred_.push_back([this, pos] { StringGridContextMenu(pos); });
    return;
  }
  StringGridView* grid = ui_->StringGrid;
  const QModelIndex at = grid->indexAt(pos);
  if (at.isValid()) {
    // The menu is about the device under the pointer. Inside the selection, the selection stays
    // (Copy copies it all); outside, that cell alone is selected. The edit panel keeps what was
    // typed in it: only a command of the menu may change it.
    if (grid->selectionModel()->isSelected(at)) {
      grid->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    } else {
      grid->setCurrentIndex(at);
    }
  }
  QMenu menu(grid);
  const auto offer = OfferFreeAddress(state_, Grid().Row(), services_.adapters->Neighbours());
  if (offer) {
    fillFreeAddress_->setText(offer->address ? QStringLiteral("Fill in a free address in ") + offer->network
                                             : QStringLiteral("No free address in ") + offer->network);
    fillFreeAddress_->setEnabled(offer->address.has_value());
    menu.addAction(fillFreeAddress_);
    menu.addSeparator();
  }
  UpdateTableActions();
  menu.addAction(assignAddresses_);
  menu.addSeparator();
  for (QAction* a : {openSite_, newSite_, saveSite_, saveSiteAs_, reloadSite_, siteView_, importPlan_, exportAsBuilt_,
                     exportAsBuiltReport_}) {
    menu.addAction(a);
  }
  menu.addSeparator();
  menu.addAction(events_);
  menu.addAction(identify_);
  menu.addAction(history_);
  menu.addSeparator();
  menu.addAction(copyRows_);
  menu.addAction(exportTable_);
  ++watchHeld_;
  menu.exec(grid->viewport()->mapToGlobal(pos));
  --watchHeld_;
}

void TSearchFrm::UpdateTableActions() {
  copyRows_->setEnabled(!state_.devices.empty());
  exportTable_->setEnabled(!state_.devices.empty());
  assignAddresses_->setEnabled(!SelectedDeviceRows().empty());
}

std::vector<int> TSearchFrm::SelectedDeviceRows() const {
  std::set<int> rows;
  for (const QModelIndex& i : ui_->StringGrid->selectionModel()->selectedIndexes()) rows.insert(i.row() + 1);
  if (rows.empty()) rows.insert(ui_->StringGrid->Grid().Row());
  std::vector<int> deviceRows;
  for (const int row : rows) {
    if (state_.DeviceAtRow(row)) deviceRows.push_back(row);
  }
  return deviceRows;
}

void TSearchFrm::AssignAddressesClick() {
  Guarded([this] {
    const std::vector<int> rows = SelectedDeviceRows();
    if (rows.empty()) return;
    std::vector<AddressHolder> holders =
        AddressHolders(state_.inventory.report, state_.devices, services_.adapters->Neighbours());
    DeviceList devices = state_.DevicesAtRows(rows);
    const PlanFields defaults = PlanDefaults(devices, holders);
    AssignDialog dialog({Context(), std::move(devices), std::move(holders)}, defaults, this);
    RunPlanDialog(dialog);
  });
}

void TSearchFrm::FillFreeAddressClick() {
  Guarded([this] {
    const auto filled = FillFreeAddress(*this, state_, services_.adapters->Neighbours(), *WithProbe(services_).probe);
    if (filled && filled->kind == LinkCheck::Kind::Unchecked && filled->verdict.address != Ipv4Address()) {
      services_.dialogs->ShowMessage(filled->Text() + u'.');
    }
  });
}

void TSearchFrm::CopyRowsClick() {
  Guarded([this] {
    const std::vector<int> deviceRows = SelectedDeviceRows();
    if (deviceRows.empty()) return;
    std::vector<const Device*> devices;
    for (const int row : deviceRows) devices.push_back(state_.DeviceAtRow(row));
    QGuiApplication::clipboard()->setText(RowsText(DeviceLines(devices), u'\t', QStringLiteral("\n")));
  });
}

void TSearchFrm::ExportClick() {
  Guarded([this] {
    const auto path = services_.dialogs->AskSavePath(QStringLiteral("dorix-devices.csv"));
    if (!path) return;
    SaveFileAtomically(*path, CsvFile(DeviceLines(state_.devices)));
  });
}

void TSearchFrm::AlterClick() {
  Guarded([this] { alter_.Alter(); });
}

// The memo starts with one empty line; every report line goes after it.
void TSearchFrm::ShowReport(const QStringList& lines) {
  ui_->Memo->setPlainText(QString());
  QTextCursor end(ui_->Memo->document());
  for (const QString& line : lines) {
    end.insertBlock();
    end.insertText(line);
  }
  ui_->Memo->moveCursor(QTextCursor::Start);  // the report is read from its first adapter
}

StringGrid& TSearchFrm::Grid() { return ui_->StringGrid->Grid(); }

QLineEdit* TSearchFrm::Edit(Field field) const {
  switch (field.kind) {
    case Field::Kind::Octet: {
      const std::array<QLineEdit*, kOctetFields> address = {ui_->IP1, ui_->IP2, ui_->IP3, ui_->IP4};
      const std::array<QLineEdit*, kOctetFields> mask = {ui_->Mask1, ui_->Mask2, ui_->Mask3, ui_->Mask4};
      const std::array<QLineEdit*, kOctetFields> gateway = {ui_->GW1, ui_->GW2, ui_->GW3, ui_->GW4};
      const auto& group = field.group == FieldGroup::Address ? address
                          : field.group == FieldGroup::Mask  ? mask
                                                             : gateway;
      return group.at(static_cast<std::size_t>(field.octet));
    }
    case Field::Kind::Mac: return ui_->MacS;
    case Field::Kind::SoftwareIp: return ui_->SIP1;
    case Field::Kind::SoftwarePort: return ui_->Edit6;
    case Field::Kind::TerminalId: return ui_->Edit7;
    case Field::Kind::SweepAddress: return ui_->Edit1;
  }
  return nullptr;
}

QString TSearchFrm::Text(Field field) const { return Edit(field)->text(); }

void TSearchFrm::SetText(Field field, const QString& text) { Edit(field)->setText(text); }

bool TSearchFrm::SpecificAddressChecked() const { return ui_->RadioButton2->isChecked(); }

int TSearchFrm::SweepProgress() const { return ui_->ProgressBar1->value(); }

void TSearchFrm::SetSweepProgress(int hosts) { ui_->ProgressBar1->setValue(hosts); }

void TSearchFrm::SetSearching(bool searching) {
  ui_->ExitFrm->setEnabled(!searching);
  ui_->Alter->setEnabled(!searching);
  ui_->StringGrid->setEnabled(!searching);
  ui_->GroupBox1->setEnabled(!searching);
  ui_->IPRefresh->setVisible(!searching);
  ui_->BitBtn1->setVisible(searching);
}

}  // namespace dorix
