#include "app/SiteDialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <map>
#include <set>

#include "app/NetworkMapView.h"
#include "commissioning/LinkCheck.h"
#include "commissioning/NetworkMap.h"
#include "devices/NetworkRules.h"
#include "interfaces/Passes.h"
#include "platform/DeviceText.h"
#include "session/PlanInWindow.h"
#include "ui_SiteDialog.h"

namespace dorix {
namespace {

constexpr int kMacRole = Qt::UserRole + 1;  // each row's MAC, as its number, whatever the sort

// The widest the free texts' columns are made, in average characters.
constexpr int kLabelChars = 18;
constexpr int kModelNameChars = 16;
constexpr int kStateChars = 28;
constexpr int kResultChars = 30;

}  // namespace

// The order must match the Column enum, as must the texts array in ShowRows: a heading's position
// is its column number.
const QStringList& SiteDialog::Headings() {
  static const QStringList headings{QStringLiteral("Label"),      QStringLiteral("MAC Address"),
                                    QStringLiteral("Model Name"), QStringLiteral("Planned IP Address"),
                                    QStringLiteral("IP Address"), QStringLiteral("State"),
                                    QStringLiteral("Result"),     QStringLiteral("Note")};
  return headings;
}

SiteDialog::SiteDialog(SiteViewContext context, QWidget* parent)
    : PlanRunDialog(context.form.dialogs, parent), ui_(std::make_unique<Ui::SiteDialog>()), c_(std::move(context)) {
  // The .ui: the status line is plain text (it names what devices sent), no button is the default.
  ui_->setupUi(this);
  SetStatusLine(ui_->SiteStatus);
  ui_->RestartWait->setText(QString::number(kDefaultRestartWaitSeconds));

  filtered_.setSourceModel(&model_);
  filtered_.setFilterKeyColumn(-1);
  filtered_.setFilterCaseSensitivity(Qt::CaseInsensitive);
  connect(ui_->SiteFilter, &QLineEdit::textChanged, &filtered_, &QSortFilterProxyModel::setFilterFixedString);
  QTableView* table = ui_->SiteDevices;
  table->setModel(&filtered_);
  // The site's own order first; a click on a heading (or its keys) sorts by it.
  table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  table->setSortingEnabled(true);
  connect(&model_, &QStandardItemModel::itemChanged, this, &SiteDialog::ItemEdited);

  // With no site open: one started from the found devices, the first of the buttons.
  newSite_ = new QPushButton(QStringLiteral("&New site from the found devices"), this);
  newSite_->setObjectName(QStringLiteral("NewSite"));
  newSite_->setAccessibleName(QStringLiteral("New site from the found devices"));
  newSite_->setAutoDefault(false);
  ui_->buttons->insertWidget(0, newSite_);
  setTabOrder(ui_->SiteDevices, newSite_);
  setTabOrder(newSite_, ui_->AddToSite);
  connect(newSite_, &QPushButton::clicked, this, &SiteDialog::NewSiteClick);
  connect(ui_->AddToSite, &QPushButton::clicked, this, &SiteDialog::AddClick);
  connect(ui_->RemoveFromSite, &QPushButton::clicked, this, &SiteDialog::RemoveClick);
  connect(ui_->ApplyPlan, &QPushButton::clicked, this, &SiteDialog::ApplyClick);
  connect(ui_->Stop, &QPushButton::clicked, this, [this] { stopAsked_ = true; });
  connect(ui_->ExportAsBuilt, &QPushButton::clicked, this, [this] {
    if (c_.exportAsBuilt) c_.exportAsBuilt();
  });
  connect(ui_->ExportAsBuiltReport, &QPushButton::clicked, this, [this] {
    if (c_.exportAsBuiltReport) c_.exportAsBuiltReport();
  });
  connect(ui_->Close, &QPushButton::clicked, this, &QDialog::close);
  connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SiteDialog::SelectionChanged);
  // Cells a little smaller than the map's own: the dialog and its rows fit a laptop's screen.
  ui_->NetworkMapView->SetCellPixels(kDialogMapCellPixels);
  // The map comes after the network it shows in the Tab order, before the rows.
  QWidget* before = ui_->SiteNetwork;
  for (QWidget* w : ui_->NetworkMapView->Controls()) {
    setTabOrder(before, w);
    before = w;
  }
  setTabOrder(before, table);
  connect(ui_->SiteNetwork, &QComboBox::currentIndexChanged, this, &SiteDialog::ShowMap);
  connect(ui_->NetworkMapView, &NetworkMapView::freeAddressChosen, this, &SiteDialog::FreeAddressChosen);
  ShowRows();
  table->setFocus();
}

SiteDialog::~SiteDialog() = default;

void SiteDialog::ShowRows() {
  const OpenSite* site = c_.form.state.site.get();
  static const Site kNone;
  rows_ = SiteRows(site ? site->Get() : kNone, c_.form.state.devices);
  // The rows written here are no edits of the user's (the filter and the sort still follow them).
  filling_ = true;
  model_.clear();
  model_.setHorizontalHeaderLabels(Headings());
  int counts[4] = {};
  for (const SiteRow& row : rows_) {
    ++counts[static_cast<int>(row.state.kind)];
    const auto result = results_.find(row.Mac());
    const QString texts[kColumns] = {
        row.planned ? row.planned->label : QString(),
        QString::fromLatin1(row.Mac().Text()),
        row.found
            ? DeviceText(row.found->record.modelName)
            : (row.planned && row.planned->lastSeen ? DeviceText(row.planned->lastSeen->record.modelName) : QString()),
        row.planned && row.planned->planned.address ? AddressText(*row.planned->planned.address) : QString(),
        row.found ? AddressText(row.found->Address()) : QString(),
        row.state.Text(),
        result == results_.end() ? QString() : result->second.Text(),
        row.planned ? row.planned->note : QString()};
    QList<QStandardItem*> cells;
    for (int c = 0; c < kColumns; ++c) {
      auto* item = new QStandardItem(texts[c]);
      item->setData(QVariant::fromValue(row.Mac().Number()), kMacRole);
      // A text its column may cut short is whole in the tooltip.
      if (c != kMac && c != kPlanned && c != kFound) item->setToolTip(texts[c]);
      // Only a device of the site has a label and a note to edit, and only where the site may
      // be changed.
      const bool editable = row.planned && (c == kLabel || c == kNote) && Editable();
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
      cells << item;
    }
    model_.appendRow(cells);
  }
  filling_ = false;
  // The MAC, the state and the result stay in sight beside a long label, model or state.
  FitColumns(ui_->SiteDevices, {kLabelChars, 0, kModelNameChars, 0, 0, kStateChars, kResultChars, 0});
  using K = SiteState::Kind;
  counts_ = QStringLiteral("%1 as planned, %2 differ, %3 missing, %4 not in the site.")
                .arg(counts[static_cast<int>(K::AsPlanned)])
                .arg(counts[static_cast<int>(K::Differs)])
                .arg(counts[static_cast<int>(K::Missing)])
                .arg(counts[static_cast<int>(K::NotInSite)]);
  ShowStatus();
  SelectionChanged();

  // The networks of the rows; the one shown stays when the rows still have it.
  const QString was = ui_->SiteNetwork->currentText();
  networks_ = NetworksOfSite(rows_);
  {
    const QSignalBlocker quiet(ui_->SiteNetwork);
    ui_->SiteNetwork->clear();
    for (const Ipv4Network& n : networks_) ui_->SiteNetwork->addItem(NetworkText(n));
    const int keep = ui_->SiteNetwork->findText(was);
    ui_->SiteNetwork->setCurrentIndex(networks_.empty() ? -1 : std::max(keep, 0));
  }
  ui_->SiteNetwork->setEnabled(networks_.size() > 1);
  ShowMap();
}

void SiteDialog::ShowMap() {
  const int shown = ui_->SiteNetwork->currentIndex();
  if (shown < 0 || shown >= static_cast<int>(networks_.size())) return;
  ui_->NetworkMapView->SetMap(NetworkMap(SiteMapInput(networks_[shown], c_.holders, rows_)));
}

void SiteDialog::FreeAddressChosen(Ipv4Address first) {
  if (running_ || !c_.form.state.site) return;
  // The site's devices among those selected, in the rows' order as shown.
  std::vector<MacAddress> macs;
  const std::vector<MacAddress> selected = SelectedMacs();
  for (int r = 0; r < filtered_.rowCount(); ++r) {
    const MacAddress mac = MacAddress::FromNumber(filtered_.index(r, kMac).data(kMacRole).toULongLong());
    if (std::find(selected.begin(), selected.end(), mac) == selected.end()) continue;
    const OpenSite* site = c_.form.state.site.get();
    if (site->Get().Find(mac)) macs.push_back(mac);
  }
  if (macs.empty()) {
    SetStatus(QStringLiteral("Select the devices of the site to plan an address for, then choose a free cell."));
    return;
  }
  // One free address each, from the chosen one upwards, as the map shows them.
  const NetworkMap& map = ui_->NetworkMapView->Map();
  std::vector<Ipv4Address> addresses;
  for (std::uint32_t a = first.Number(); addresses.size() < macs.size() && map.Network().Contains(Ipv4Address(a));
       ++a) {
    if (map.Cell(Ipv4Address(a)).kind == CellKind::Free) addresses.push_back(Ipv4Address(a));
    if (a == 0xFFFFFFFFu) break;
  }
  if (addresses.size() < macs.size()) {
    SetStatus(QStringLiteral("%1 has fewer than %2 free addresses from %3: nothing was planned.")
                  .arg(NetworkText(map.Network()))
                  .arg(macs.size())
                  .arg(AddressText(first)));
    return;
  }
  const bool planned = EditSite([&](Site& s) {
    for (std::size_t i = 0; i < macs.size(); ++i) s.Find(macs[i])->planned.address = addresses[i];
    return true;
  });
  if (!planned) {  // a site open read-only here: the status says why
    ShowStatus();
    return;
  }
  ShowRows();
  SelectMacs(macs);
  SetStatus(macs.size() == 1
                ? QStringLiteral("Planned %1. Nothing is sent until Apply plan.").arg(AddressText(addresses.front()))
                : QStringLiteral("Planned %1 to %2 for %3 devices. Nothing is sent until Apply plan.")
                      .arg(AddressText(addresses.front()), AddressText(addresses.back()))
                      .arg(macs.size()));
}

void SiteDialog::SelectMacs(const std::vector<MacAddress>& macs) {
  QItemSelection rows;
  for (int r = 0; r < filtered_.rowCount(); ++r) {
    const MacAddress mac = MacAddress::FromNumber(filtered_.index(r, kMac).data(kMacRole).toULongLong());
    if (std::find(macs.begin(), macs.end(), mac) != macs.end()) {
      rows.select(filtered_.index(r, 0), filtered_.index(r, kColumns - 1));
    }
  }
  ui_->SiteDevices->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
}

void SiteDialog::ShowStatus() {
  QString status = counts_;
  if (!c_.form.state.site) {
    status += QStringLiteral(
        "\nNo site is open: \"New site from the found devices\" starts one with them (or open one, "
        "Ctrl+O, or import a plan, Ctrl+I).");
  } else if (const QString trouble = c_.trouble ? c_.trouble() : QString(); !trouble.isEmpty()) {
    status += u'\n' + trouble;
  }
  SetStatus(status);
}

std::vector<MacAddress> SiteDialog::SelectedMacs() const {
  std::vector<MacAddress> macs;
  std::set<std::uint64_t> seen;
  for (const QModelIndex& i : ui_->SiteDevices->selectionModel()->selectedRows()) {
    const auto number = i.data(kMacRole).toULongLong();
    if (!seen.insert(number).second) continue;
    macs.push_back(MacAddress::FromNumber(number));
  }
  return macs;
}

void SiteDialog::SelectionChanged() {
  if (running_) return;
  bool anyFound = false, anyPlanned = false, anyDiffers = false;
  for (const MacAddress mac : SelectedMacs()) {
    for (const SiteRow& r : rows_) {
      if (r.Mac() != mac) continue;
      anyFound = anyFound || (!r.planned && r.found);
      anyPlanned = anyPlanned || r.planned;
      anyDiffers = anyDiffers || r.state.kind == SiteState::Kind::Differs;
    }
  }
  const bool open = c_.form.state.site != nullptr;
  newSite_->setVisible(!open);
  newSite_->setEnabled(!open && !c_.form.state.devices.empty() && c_.newSite);
  ui_->AddToSite->setEnabled(open && anyFound && Editable());
  ui_->RemoveFromSite->setEnabled(open && anyPlanned && Editable());
  ui_->ApplyPlan->setEnabled(open && anyDiffers);
  ui_->ExportAsBuilt->setEnabled(open);
  ui_->ExportAsBuiltReport->setEnabled(open);
}

bool SiteDialog::Editable() const {
  const OpenSite* site = c_.form.state.site.get();
  return site && !site->ReadOnly();
}

QString SiteDialog::Named(MacAddress mac) const {
  const QString text = QString::fromLatin1(mac.Text());
  const OpenSite* site = c_.form.state.site.get();
  const SiteDevice* d = site ? site->Get().Find(mac) : nullptr;
  return d && !d->label.isEmpty() ? text + QStringLiteral(" \"%1\"").arg(d->label) : text;
}

void SiteDialog::NewSiteClick() {
  if (c_.form.state.site || !c_.newSite) return;
  c_.newSite();
  ShowRows();
  ui_->SiteDevices->setFocus();
}

bool SiteDialog::EditSite(const std::function<bool(Site&)>& edit) {
  OpenSite* site = c_.form.state.site.get();
  // A site open read-only here is not changed: the view says why.
  if (!site || site->ReadOnly()) return false;
  Site edited = site->Get();
  if (!edit(edited)) return false;
  site->Edit() = std::move(edited);
  if (c_.siteChanged) c_.siteChanged();
  ShowStatus();  // saved, or why not
  return true;
}

void SiteDialog::ItemEdited(QStandardItem* item) {
  if (filling_ || (item->column() != kLabel && item->column() != kNote)) return;
  const MacAddress mac = MacAddress::FromNumber(item->data(kMacRole).toULongLong());
  const bool label = item->column() == kLabel;
  EditSite([&](Site& s) { return label ? s.SetLabel(mac, item->text()) : s.SetNote(mac, item->text()); });
  // The row shows what the site holds now (a text cut to its limit, say).
  const OpenSite* site = c_.form.state.site.get();
  const SiteDevice* d = site ? site->Get().Find(mac) : nullptr;
  const QString held = d ? (label ? d->label : d->note) : QString();
  filling_ = true;
  item->setText(held);
  item->setToolTip(held);
  filling_ = false;
}

void SiteDialog::AddClick() {
  const std::vector<MacAddress> macs = SelectedMacs();
  const QDateTime now = QDateTime::currentDateTime();
  const bool added = EditSite([&](Site& s) {
    bool any = false;
    for (const MacAddress mac : macs) {
      if (const Device* found = FindDevice(c_.form.state.devices, mac)) any = s.AddFound(*found, now) || any;
    }
    return any;
  });
  if (added) ShowRows();
}

void SiteDialog::RemoveClick() {
  if (!c_.form.state.site) return;
  const std::vector<MacAddress> macs = SelectedMacs();
  if (!c_.form.dialogs.Ask(macs.size() == 1
                               ? QStringLiteral("Remove this device from the site?")
                               : QStringLiteral("Remove these %1 devices from the site?").arg(macs.size()))) {
    return;
  }
  if (EditSite([&](Site& s) { return s.Remove(macs); })) ShowRows();
}

void SiteDialog::ApplyClick() {
  OpenSite* site = c_.form.state.site.get();
  if (!site || running_) return;
  const Reading<int> wait = ReadRestartWait(ui_->RestartWait->text());
  if (!wait) {
    SetStatus(QStringLiteral("\"Restart wait (s)\" %1.").arg(wait.error));
    return;
  }
  const int restartWait = *wait.value;
  std::vector<std::pair<Device, PlannedSettings>> devices;
  for (const MacAddress mac : SelectedMacs()) {
    for (const SiteRow& r : rows_) {
      if (r.Mac() == mac && r.state.kind == SiteState::Kind::Differs && r.found) {
        devices.emplace_back(*r.found, r.planned->planned);
      }
    }
  }
  AddressPlan plan = PlanFromSite(devices, c_.holders, restartWait);
  // Each new address is asked of the links first: a host that never talked to this computer
  // answers there, and its address is given to nobody.
  if (plan.CanApply()) {
    SetStatus(QStringLiteral("Asking the links whether another host answers for the new addresses..."));
    status_->repaint();  // the asking takes a moment: it is said first
    // The hosts that answered stay taken: the map shows them, and a plan made anew skips them.
    for (AddressHolder& h : CheckPlanAddresses(c_.form.probe, plan, c_.form.state.devices)) {
      c_.holders.push_back(std::move(h));
    }
    ShowMap();
  }
  if (!plan.CanApply()) {
    QStringList why;
    for (const PlanRow& r : plan.rows) {
      if (!r.notPlanned.isEmpty()) why << Named(r.device.Mac()) + QStringLiteral(": ") + r.notPlanned;
    }
    SetStatus(why.isEmpty() ? plan.refusal : why.join(u'\n'));
    return;
  }
  if (const QStringList doubts = plan.Doubts(); !doubts.isEmpty()) {
    if (!c_.form.dialogs.Ask(doubts.join(u'\n') + QStringLiteral("\n\nApply the plan anyway?"))) return;
  }
  running_ = true;
  stopAsked_ = false;
  // The focus is on Stop before the rest is disabled: a control disabled with the focus hands
  // it on to the next.
  ui_->Stop->setEnabled(true);
  ui_->Stop->setFocus();
  for (QPushButton* b :
       {ui_->AddToSite, ui_->RemoveFromSite, ui_->ApplyPlan, ui_->ExportAsBuilt, ui_->ExportAsBuiltReport}) {
    b->setEnabled(false);
  }
  const PlanRunHooks hooks{[this](const QString& progress) { SetStatus(progress); }, [this] { return stopAsked_; }};
  PlanResult result;
  QString failure;
  try {
    result = ApplyPlanInWindow(c_.form, plan, hooks, SentBy::SitePlan);
  } catch (const std::exception& e) {
    failure = OneLine(e);
  }
  for (std::size_t i = 0; i < plan.rows.size() && i < result.verdicts.size(); ++i) {
    if (result.verdicts[i]) {
      results_.insert_or_assign(plan.rows[i].device.Mac(), *result.verdicts[i]);
    } else if (!plan.rows[i].notPlanned.isEmpty()) {
      results_.insert_or_assign(plan.rows[i].device.Mac(), JudgeRow(plan.rows[i], std::nullopt));
    }
  }
  running_ = false;
  if (c_.siteChanged) c_.siteChanged();  // the checks saw the devices: last seen now
  ShowRows();
  SetSummary(result.Summary());
  ui_->Stop->setEnabled(false);
  if (!failure.isEmpty()) c_.form.dialogs.ShowError(failure);
  if (closeAsked_) close();
}

}  // namespace dorix
