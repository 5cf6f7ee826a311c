#include "app/SiteDialog.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <map>
#include <set>

#include "devices/NetworkRules.h"
#include "interfaces/Passes.h"
#include "platform/DeviceText.h"
#include "session/PlanInWindow.h"

namespace dorix {
namespace {

constexpr int kMacRole = Qt::UserRole + 1;  // each row's MAC, as its number, whatever the sort

}  // namespace

const QStringList& SiteDialog::Headings() {
  static const QStringList headings{QStringLiteral("Label"),      QStringLiteral("MAC Address"),
                                    QStringLiteral("Model Name"), QStringLiteral("Planned IP Address"),
                                    QStringLiteral("IP Address"), QStringLiteral("State"),
                                    QStringLiteral("Result"),     QStringLiteral("Note")};
  return headings;
}

SiteDialog::SiteDialog(SiteViewContext context, QWidget* parent)
    : PlanRunDialog(context.form.dialogs, parent), c_(std::move(context)) {
  setObjectName(QStringLiteral("SiteDialog"));
  setWindowTitle(QStringLiteral("Site"));

  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("SiteFilter"));
  filter_->setAccessibleName(QStringLiteral("Filter"));
  filter_->setPlaceholderText(QStringLiteral("any text of a row"));
  filter_->setMaxLength(200);
  restartWait_ = new QLineEdit(QString::number(kDefaultRestartWaitSeconds), this);
  restartWait_->setObjectName(QStringLiteral("RestartWait"));
  restartWait_->setAccessibleName(QStringLiteral("Restart wait (s)"));
  restartWait_->setMaxLength(3);
  auto* form = new QFormLayout;
  auto* filterLabel = new QLabel(QStringLiteral("&Filter"), this);
  filterLabel->setBuddy(filter_);
  form->addRow(filterLabel, filter_);
  auto* waitLabel = new QLabel(QStringLiteral("&Restart wait (s)"), this);
  waitLabel->setBuddy(restartWait_);
  form->addRow(waitLabel, restartWait_);

  filtered_.setSourceModel(&model_);
  filtered_.setFilterKeyColumn(-1);
  filtered_.setFilterCaseSensitivity(Qt::CaseInsensitive);
  connect(filter_, &QLineEdit::textChanged, &filtered_, &QSortFilterProxyModel::setFilterFixedString);

  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("SiteDevices"));
  table_->setAccessibleName(QStringLiteral("Site devices"));
  table_->setModel(&filtered_);
  // The site's own order first; a click on a heading (or its keys) sorts by it.
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  table_->setSortingEnabled(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  table_->setTabKeyNavigation(false);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  connect(&model_, &QStandardItemModel::itemChanged, this, &SiteDialog::ItemEdited);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("SiteStatus"));
  status_->setWordWrap(true);
  status_->setTextFormat(Qt::PlainText);

  const auto button = [this](const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setAccessibleName(QString(caption).remove(u'&'));
    return b;
  };
  add_ = button(QStringLiteral("&Add to site"), "AddToSite");
  remove_ = button(QStringLiteral("Re&move from site"), "RemoveFromSite");
  apply_ = button(QStringLiteral("A&pply plan"), "ApplyPlan");
  stop_ = button(QStringLiteral("&Stop"), "Stop");
  stop_->setEnabled(false);
  export_ = button(QStringLiteral("&Export as-built..."), "ExportAsBuilt");
  close_ = button(QStringLiteral("&Close"), "Close");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {add_, remove_, apply_, stop_}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(export_);
  buttons->addWidget(close_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(table_, 1);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  resize(900, 560);

  connect(add_, &QPushButton::clicked, this, &SiteDialog::AddClick);
  connect(remove_, &QPushButton::clicked, this, &SiteDialog::RemoveClick);
  connect(apply_, &QPushButton::clicked, this, &SiteDialog::ApplyClick);
  connect(stop_, &QPushButton::clicked, this, [this] { stopAsked_ = true; });
  connect(export_, &QPushButton::clicked, this, [this] {
    if (c_.exportAsBuilt) c_.exportAsBuilt();
  });
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SiteDialog::SelectionChanged);
  ShowRows();
  table_->setFocus();
}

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
      // Only a device of the site has a label and a note to edit.
      const bool editable = row.planned && (c == kLabel || c == kNote);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
      cells << item;
    }
    model_.appendRow(cells);
  }
  filling_ = false;
  table_->resizeColumnsToContents();
  using K = SiteState::Kind;
  SetStatus(QStringLiteral("%1 as planned, %2 differ, %3 missing, %4 not in the site.")
                .arg(counts[static_cast<int>(K::AsPlanned)])
                .arg(counts[static_cast<int>(K::Differs)])
                .arg(counts[static_cast<int>(K::Missing)])
                .arg(counts[static_cast<int>(K::NotInSite)]));
  SelectionChanged();
}

std::vector<MacAddress> SiteDialog::SelectedMacs() const {
  std::vector<MacAddress> macs;
  std::set<std::uint64_t> seen;
  for (const QModelIndex& i : table_->selectionModel()->selectedRows()) {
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
  add_->setEnabled(open && anyFound);
  remove_->setEnabled(open && anyPlanned);
  apply_->setEnabled(open && anyDiffers);
  export_->setEnabled(open);
}

void SiteDialog::ItemEdited(QStandardItem* item) {
  OpenSite* site = c_.form.state.site.get();
  if (filling_ || !site || (item->column() != kLabel && item->column() != kNote)) return;
  const auto number = item->data(kMacRole).toULongLong();
  Site& edited = site->Edit();
  for (SiteDevice& d : edited.devices) {
    if (d.mac.Number() != number) continue;
    QString text = item->text();
    const qsizetype max = item->column() == kLabel ? kMaxLabelLength : kMaxNoteLength;
    if (text.size() > max) text.truncate(max);
    (item->column() == kLabel ? d.label : d.note) = text;
  }
  if (c_.siteChanged) c_.siteChanged();
}

void SiteDialog::AddClick() {
  OpenSite* site = c_.form.state.site.get();
  if (!site) return;
  const std::vector<MacAddress> macs = SelectedMacs();
  Site& edited = site->Edit();
  for (const MacAddress mac : macs) {
    if (edited.Find(mac) || edited.devices.size() >= kMaxSiteDevices) continue;
    const Device* found = FindDevice(c_.form.state.devices, mac);
    if (!found) continue;
    const QDateTime now = QDateTime::currentDateTime();
    edited.devices.push_back(SiteDevice{mac,
                                        {},
                                        {},
                                        {},
                                        LastSeen{now.toOffsetFromUtc(now.offsetFromUtc()), found->record,
                                                 found->heardOn ? found->heardOn->InterfaceText() : QString()}});
  }
  if (c_.siteChanged) c_.siteChanged();
  ShowRows();
}

void SiteDialog::RemoveClick() {
  OpenSite* site = c_.form.state.site.get();
  if (!site) return;
  const std::vector<MacAddress> macs = SelectedMacs();
  if (!c_.form.dialogs.Ask(macs.size() == 1
                               ? QStringLiteral("Remove this device from the site?")
                               : QStringLiteral("Remove these %1 devices from the site?").arg(macs.size()))) {
    return;
  }
  auto& devices = site->Edit().devices;
  std::erase_if(devices, [&](const SiteDevice& d) { return std::find(macs.begin(), macs.end(), d.mac) != macs.end(); });
  if (c_.siteChanged) c_.siteChanged();
  ShowRows();
}

void SiteDialog::ApplyClick() {
  OpenSite* site = c_.form.state.site.get();
  if (!site || running_) return;
  bool ok = false;
  const int restartWait = restartWait_->text().toInt(&ok);
  if (!ok || restartWait < 0 || restartWait > kMaxRestartWaitSeconds) {
    SetStatus(QStringLiteral("\"Restart wait (s)\" is not a number from 0 to %1.").arg(kMaxRestartWaitSeconds));
    return;
  }
  std::vector<std::pair<Device, PlannedSettings>> devices;
  for (const MacAddress mac : SelectedMacs()) {
    for (const SiteRow& r : rows_) {
      if (r.Mac() == mac && r.state.kind == SiteState::Kind::Differs && r.found) {
        devices.emplace_back(*r.found, r.planned->planned);
      }
    }
  }
  const AddressPlan plan = PlanFromSite(devices, c_.holders, restartWait);
  if (!plan.CanApply()) {
    QStringList why;
    for (const PlanRow& r : plan.rows) {
      if (!r.notPlanned.isEmpty())
        why << QString::fromLatin1(r.device.Mac().Text()) + QStringLiteral(": ") + r.notPlanned;
    }
    SetStatus(why.isEmpty() ? plan.refusal : why.join(u'\n'));
    return;
  }
  if (const QStringList doubts = plan.Doubts(); !doubts.isEmpty()) {
    if (!c_.form.dialogs.Ask(doubts.join(u'\n') + QStringLiteral("\n\nApply the plan anyway?"))) return;
  }
  running_ = true;
  stopAsked_ = false;
  for (QPushButton* b : {add_, remove_, apply_, export_}) b->setEnabled(false);
  stop_->setEnabled(true);
  stop_->setFocus();
  const PlanRunHooks hooks{[this](const QString& progress) { SetStatus(progress); }, [this] { return stopAsked_; }};
  PlanResult result;
  QString failure;
  try {
    result = ApplyPlanInWindow(c_.form, plan, hooks);
  } catch (const std::exception& e) {
    failure = OneLine(e);
  }
  for (std::size_t i = 0; i < plan.rows.size() && i < result.verdicts.size(); ++i) {
    if (result.verdicts[i]) {
      results_.insert_or_assign(plan.rows[i].device.Mac(), *result.verdicts[i]);
    } else if (!plan.rows[i].notPlanned.isEmpty()) {
      results_.insert_or_assign(plan.rows[i].device.Mac(), Verdict{Verdict::Kind::NotSent, {}});
    }
  }
  running_ = false;
  stop_->setEnabled(false);
  if (c_.siteChanged) c_.siteChanged();  // the checks saw the devices: last seen now
  ShowRows();
  SetStatus(result.Summary());
  close_->setFocus();
  if (!failure.isEmpty()) c_.form.dialogs.ShowError(failure);
  if (closeAsked_) close();
}

}  // namespace dorix
