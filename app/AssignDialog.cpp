#include "app/AssignDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

#include "app/NetworkMapView.h"
#include "change/PlanReport.h"
#include "commissioning/LinkCheck.h"
#include "commissioning/NetworkMap.h"
#include "devices/NetworkRules.h"
#include "interfaces/Passes.h"
#include "platform/DeviceText.h"
#include "platform/SaveFile.h"
#include "platform/Spreadsheet.h"
#include "session/PlanInWindow.h"
#include "ui_AssignDialog.h"

namespace dorix {
namespace {

// The order must match Headings() and the texts array in ShowRows, which fills the columns by
// position.
enum Column { kMac, kModel, kAddress, kNewAddress, kNewTerminalId, kResult };

// A model name is at most 32 characters of the devices' set; beyond this many it is cut short.
constexpr int kModelNameChars = 16;

QString Devices(std::size_t n) { return n == 1 ? QStringLiteral("1 device") : QStringLiteral("%1 devices").arg(n); }

QString WithNote(const QString& text, const QString& note) {
  if (note.isEmpty() || text.isEmpty()) return text + note;
  return text + u'\n' + note;
}

}  // namespace

const QStringList& AssignDialog::Headings() {
  static const QStringList headings{QStringLiteral("MAC Address"),     QStringLiteral("Model Name"),
                                    QStringLiteral("IP Address"),      QStringLiteral("New IP Address"),
                                    QStringLiteral("New Terminal ID"), QStringLiteral("Result")};
  return headings;
}

AssignDialog::AssignDialog(AssignContext context, const PlanFields& defaults, QWidget* parent)
    : PlanRunDialog(context.form.dialogs, parent), ui_(std::make_unique<Ui::AssignDialog>()), c_(std::move(context)) {
  // The .ui: the status line is plain text (it names what devices sent: never markup), and no
  // button is the default, so Enter in a field never applies the plan.
  ui_->setupUi(this);
  SetStatusLine(ui_->PlanStatus);
  ui_->FirstAddress->setText(defaults.firstAddress);
  ui_->SubnetMask->setText(defaults.mask);
  ui_->Gateway->setText(defaults.gateway);
  ui_->SoftwareIp->setText(defaults.softwareIp);
  ui_->SoftwarePort->setText(defaults.softwarePort);
  ui_->FirstTerminalId->setText(defaults.firstTerminalId);
  ui_->RestartWait->setText(defaults.restartWait);
  // The plan follows every change of a field.
  for (QLineEdit* e : Fields()) connect(e, &QLineEdit::textChanged, this, &AssignDialog::UpdatePlan);
  ui_->Plan->setModel(&model_);
  // Each row's box leaves its device in the plan or out of it (Space on the row toggles it).
  connect(&model_, &QStandardItemModel::itemChanged, this, &AssignDialog::RowChecked);
  connect(ui_->Apply, &QPushButton::clicked, this, &AssignDialog::ApplyClick);
  connect(ui_->Stop, &QPushButton::clicked, this, &AssignDialog::StopClick);
  connect(ui_->ExportReport, &QPushButton::clicked, this, &AssignDialog::ExportClick);
  connect(ui_->Close, &QPushButton::clicked, this, &QDialog::close);
  // Cells a little smaller than the map's own: the dialog and its rows fit a laptop's screen.
  ui_->NetworkMapView->SetCellPixels(kDialogMapCellPixels);
  // The map comes after the fields in the Tab order, before the rows.
  QWidget* before = ui_->RestartWait;
  for (QWidget* w : ui_->NetworkMapView->Controls()) {
    setTabOrder(before, w);
    before = w;
  }
  setTabOrder(before, ui_->Plan);
  connect(ui_->NetworkMapView, &NetworkMapView::freeAddressChosen, this, &AssignDialog::FreeAddressChosen);
  UpdatePlan();
  ui_->FirstAddress->setFocus();
}

AssignDialog::~AssignDialog() = default;

std::vector<QLineEdit*> AssignDialog::Fields() const {
  return {ui_->FirstAddress, ui_->SubnetMask,      ui_->Gateway,    ui_->SoftwareIp,
          ui_->SoftwarePort, ui_->FirstTerminalId, ui_->RestartWait};
}

void AssignDialog::UpdatePlan() {
  if (running_ || ran_) return;  // the plan that ran stays as it ran
  plan_ = MakePlan(c_.devices,
                   {ui_->FirstAddress->text(), ui_->SubnetMask->text(), ui_->Gateway->text(), ui_->SoftwareIp->text(),
                    ui_->SoftwarePort->text(), ui_->FirstTerminalId->text(), ui_->RestartWait->text()},
                   c_.holders, leftOut_);
  ShowRows();
  if (!plan_.refusal.isEmpty()) {
    SetStatus(plan_.refusal);
  } else if (plan_.PlannedCount() == 0) {
    SetStatus(QStringLiteral("No device can be planned: each row says why."));
  } else {
    std::vector<const PlanRow*> planned;
    for (const PlanRow& r : plan_.rows) {
      if (r.Planned()) planned.push_back(&r);
    }
    // The planned rows by network, in the order their networks first come: one plan may cover
    // each network that heard a selected device.
    std::vector<std::pair<Ipv4Network, std::vector<const PlanRow*>>> networks;
    for (const PlanRow* r : planned) {
      const Ipv4Network n{r->settings->address, r->settings->mask};
      const auto same = std::find_if(networks.begin(), networks.end(), [&](const auto& g) {
        return g.first.Base() == n.Base() && g.first.Mask() == n.Mask();
      });
      if (same == networks.end()) {
        networks.push_back({n, {r}});
      } else {
        same->second.push_back(r);
      }
    }
    const auto span = [](const std::vector<const PlanRow*>& rows) {
      return rows.size() == 1
                 ? AddressText(rows.front()->settings->address)
                 : QStringLiteral("%1 to %2")
                       .arg(AddressText(rows.front()->settings->address), AddressText(rows.back()->settings->address));
    };
    QString text = Devices(planned.size());
    if (ui_->FirstAddress->text().isEmpty()) {
      text +=
          planned.size() == 1 ? QStringLiteral(", keeping its address") : QStringLiteral(", each keeping its address");
    } else if (networks.size() == 1) {
      text += QStringLiteral(", ") + span(planned);
    } else {
      // "5 devices: 3 in 10.77.1.0/24, 10.77.1.20 to 10.77.1.22; 2 in 10.77.2.0/24, 10.77.2.2 to 10.77.2.3"
      QStringList parts;
      for (const auto& [network, rows] : networks) {
        parts << QStringLiteral("%1 in %2, %3").arg(rows.size()).arg(NetworkText(network), span(rows));
      }
      text += QStringLiteral(": ") + parts.join(QStringLiteral("; "));
    }
    if (const std::size_t others = plan_.rows.size() - planned.size()) {
      text += QStringLiteral("; %1 not planned").arg(others);
    }
    SetStatus(text + QStringLiteral(". Nothing is sent until Apply."));
  }
  ui_->Apply->setEnabled(plan_.CanApply());
  UpdateMap();
}

void AssignDialog::UpdateMap() {
  const PlanFields fields{ui_->FirstAddress->text(), ui_->SubnetMask->text(),   ui_->Gateway->text(),
                          ui_->SoftwareIp->text(),   ui_->SoftwarePort->text(), ui_->FirstTerminalId->text(),
                          ui_->RestartWait->text()};
  // While a field is typed into, the map stays on the last network it could tell.
  const auto network = PlanNetwork(c_.devices, fields);
  if (!network) return;
  ui_->NetworkMapView->SetMap(NetworkMap(PlanMapInput(*network, c_.holders, c_.form.state.devices, plan_)));
}

void AssignDialog::FreeAddressChosen(Ipv4Address address) {
  if (running_ || ran_) return;  // the plan that ran stays as it ran
  ui_->FirstAddress->setText(AddressText(address));
}

void AssignDialog::ShowRows() {
  filling_ = true;  // the boxes set here are not the user's
  const bool rebuild = model_.rowCount() != static_cast<int>(plan_.rows.size());
  if (rebuild) {
    model_.clear();
    model_.setHorizontalHeaderLabels(Headings());
  }
  for (std::size_t i = 0; i < plan_.rows.size(); ++i) {
    const PlanRow& r = plan_.rows[i];
    const QString result = ran_ ? RowResult(plan_, result_, i) : r.notPlanned;
    const QString texts[] = {QString::fromLatin1(r.device.Mac().Text()),
                             DeviceText(r.device.record.modelName),
                             AddressText(r.device.Address()),
                             r.settings ? AddressText(r.settings->address) : QString(),
                             r.settings ? QString::number(r.settings->terminalId) : QString(),
                             result};
    const int row = static_cast<int>(i);
    for (int c = 0; c < static_cast<int>(std::size(texts)); ++c) {
      QStandardItem* item = rebuild ? new QStandardItem : model_.item(row, c);
      item->setText(texts[c]);
      // A text its column may cut short is whole in the tooltip, above the row's note.
      item->setToolTip(c == kModel || c == kResult ? WithNote(texts[c], r.note) : r.note);
      item->setData(r.note.isEmpty() ? QVariant() : QVariant(r.note), Qt::AccessibleDescriptionRole);
      if (c == kMac) {
        item->setCheckable(!ran_ && !running_);
        item->setCheckState(leftOut_.contains(r.device.Mac()) ? Qt::Unchecked : Qt::Checked);
      }
      if (rebuild) model_.setItem(row, c, item);
    }
  }
  filling_ = false;
  FitColumns(ui_->Plan, {0, kModelNameChars, 0, 0, 0, 0});
}

void AssignDialog::RowChecked(QStandardItem* item) {
  if (filling_ || item->column() != kMac || running_ || ran_) return;
  const auto row = static_cast<std::size_t>(item->row());
  if (row >= plan_.rows.size()) return;
  const MacAddress mac = plan_.rows[row].device.Mac();
  if (item->checkState() == Qt::Checked) {
    leftOut_.erase(mac);
  } else {
    leftOut_.insert(mac);
  }
  UpdatePlan();
}

void AssignDialog::ApplyClick() {
  if (running_ || !plan_.CanApply() || ran_) return;
  // Each new address is asked of the links first: a host that never talked to this computer
  // answers there, and its address is given to nobody.
  SetStatus(QStringLiteral("Asking the links whether another host answers for the new addresses..."));
  status_->repaint();  // the asking takes a moment: it is said first
  // The hosts that answered stay taken: the map shows them, and a plan made anew skips them.
  for (AddressHolder& h : CheckPlanAddresses(c_.form.probe, plan_, c_.form.state.devices)) {
    c_.holders.push_back(std::move(h));
  }
  ShowRows();
  UpdateMap();
  if (!plan_.CanApply()) {
    SetStatus(QStringLiteral("No device can be planned: each row says why."));
    return;
  }
  // What the table marks about a MAC is asked about first, as Alter asks.
  if (const QStringList doubts = plan_.Doubts(); !doubts.isEmpty()) {
    if (!c_.form.dialogs.Ask(doubts.join(u'\n') + QStringLiteral("\n\nApply the plan anyway?"))) return;
  }
  running_ = true;
  stopAsked_ = false;
  // The focus is on Stop before the rest is disabled: a control disabled with the focus hands
  // it on to the next, and so through every field.
  ui_->Stop->setEnabled(true);
  ui_->Stop->setFocus();
  for (QLineEdit* e : Fields()) e->setEnabled(false);
  ShowRows();  // the boxes no longer change anything
  ui_->Apply->setEnabled(false);
  const PlanRunHooks hooks{[this](const QString& progress) { SetStatus(progress); }, [this] { return stopAsked_; }};
  QString failure;
  try {
    result_ = ApplyPlanInWindow(c_.form, plan_, hooks, SentBy::Assign);
  } catch (const std::exception& e) {
    failure = OneLine(e);
  }
  finishedAt_ = TimeWithZone();
  running_ = false;
  ran_ = true;
  ShowRows();
  UpdateMap();  // the devices where the checks found them
  SetSummary(result_.Summary());
  ui_->Stop->setEnabled(false);
  ui_->ExportReport->setEnabled(true);
  if (!failure.isEmpty()) c_.form.dialogs.ShowError(failure);
  if (closeAsked_) close();
}

// Only raises the flag; the run reads it through the second hook given in ApplyClick.
void AssignDialog::StopClick() { stopAsked_ = true; }

// Reachable once a run has ended, as the button is disabled until then. A cancelled path question
// writes nothing, and a failed save is shown and leaves the dialog open for another try.
void AssignDialog::ExportClick() {
  const auto path = c_.form.dialogs.AskSavePath(QStringLiteral("dorix-address-plan.csv"));
  if (!path) return;
  const std::vector<QStringList> lines = PlanReportLines(plan_, result_, finishedAt_);
  try {
    SaveFileAtomically(*path, CsvFile(lines), QStringLiteral("The report"));
  } catch (const std::exception& e) {
    c_.form.dialogs.ShowError(OneLine(e));
  }
}

}  // namespace dorix
