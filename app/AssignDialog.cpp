#include "app/AssignDialog.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "change/PlanReport.h"
#include "devices/NetworkRules.h"
#include "interfaces/Passes.h"
#include "platform/DeviceText.h"
#include "platform/SaveFile.h"
#include "platform/Spreadsheet.h"
#include "session/PlanInWindow.h"

namespace dorix {
namespace {

enum Column { kMac, kModel, kAddress, kNewAddress, kNewTerminalId, kResult };

QString Devices(std::size_t n) { return n == 1 ? QStringLiteral("1 device") : QStringLiteral("%1 devices").arg(n); }

}  // namespace

const QStringList& AssignDialog::Headings() {
  static const QStringList headings{QStringLiteral("MAC Address"),     QStringLiteral("Model Name"),
                                    QStringLiteral("IP Address"),      QStringLiteral("New IP Address"),
                                    QStringLiteral("New Terminal ID"), QStringLiteral("Result")};
  return headings;
}

AssignDialog::AssignDialog(AssignContext context, const PlanFields& defaults, QWidget* parent)
    : PlanRunDialog(context.form.dialogs, parent), c_(std::move(context)) {
  setObjectName(QStringLiteral("AssignDialog"));
  setWindowTitle(QStringLiteral("Assign addresses"));
  auto* form = new QFormLayout;
  firstAddress_ = AddField(form, "FirstAddress", QStringLiteral("&First address"), defaults.firstAddress);
  mask_ = AddField(form, "SubnetMask", QStringLiteral("Subnet &mask"), defaults.mask);
  gateway_ = AddField(form, "Gateway", QStringLiteral("&Gateway"), defaults.gateway);
  softwareIp_ = AddField(form, "SoftwareIp", QStringLiteral("Software &IP"), defaults.softwareIp);
  softwarePort_ = AddField(form, "SoftwarePort", QStringLiteral("Software &Port"), defaults.softwarePort);
  firstTerminalId_ = AddField(form, "FirstTerminalId", QStringLiteral("First &terminal ID"), defaults.firstTerminalId);
  restartWait_ = AddField(form, "RestartWait", QStringLiteral("&Restart wait (s)"), defaults.restartWait);
  for (QLineEdit* e : {mask_, gateway_, softwareIp_, softwarePort_, firstTerminalId_}) {
    e->setPlaceholderText(QStringLiteral("each device's own"));
  }
  firstAddress_->setPlaceholderText(QStringLiteral("each device's own"));

  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("Plan"));
  table_->setAccessibleName(QStringLiteral("Plan"));
  table_->setModel(&model_);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setTabKeyNavigation(false);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  // Each row's box leaves its device in the plan or out of it (Space on the row toggles it).
  connect(&model_, &QStandardItemModel::itemChanged, this, &AssignDialog::RowChecked);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("PlanStatus"));
  status_->setWordWrap(true);
  status_->setTextFormat(Qt::PlainText);  // the texts name what devices sent: never markup

  apply_ = new QPushButton(QStringLiteral("&Apply"), this);
  apply_->setObjectName(QStringLiteral("Apply"));
  stop_ = new QPushButton(QStringLiteral("&Stop"), this);
  stop_->setObjectName(QStringLiteral("Stop"));
  stop_->setEnabled(false);
  export_ = new QPushButton(QStringLiteral("&Export report..."), this);
  export_->setObjectName(QStringLiteral("ExportReport"));
  export_->setEnabled(false);
  close_ = new QPushButton(QStringLiteral("&Close"), this);
  close_->setObjectName(QStringLiteral("Close"));
  for (QPushButton* b : {apply_, stop_, export_, close_}) {
    b->setAutoDefault(false);  // Enter in a field never applies the plan
    b->setAccessibleName(b->text().remove(u'&'));
  }
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(apply_);
  buttons->addWidget(stop_);
  buttons->addStretch();
  buttons->addWidget(export_);
  buttons->addWidget(close_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(table_, 1);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  resize(760, 520);

  connect(apply_, &QPushButton::clicked, this, &AssignDialog::ApplyClick);
  connect(stop_, &QPushButton::clicked, this, &AssignDialog::StopClick);
  connect(export_, &QPushButton::clicked, this, &AssignDialog::ExportClick);
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
  UpdatePlan();
  firstAddress_->setFocus();
}

QLineEdit* AssignDialog::AddField(QFormLayout* form, const char* objectName, const QString& caption,
                                  const QString& text) {
  auto* edit = new QLineEdit(text, this);
  edit->setObjectName(QLatin1String(objectName));
  edit->setAccessibleName(QString(caption).remove(u'&'));
  edit->setMaxLength(32);
  auto* label = new QLabel(caption, this);
  label->setBuddy(edit);
  form->addRow(label, edit);
  // The plan follows every change of a field.
  connect(edit, &QLineEdit::textChanged, this, &AssignDialog::UpdatePlan);
  return edit;
}

void AssignDialog::UpdatePlan() {
  if (running_ || ran_) return;  // the plan that ran stays as it ran
  plan_ = MakePlan(c_.devices,
                   {firstAddress_->text(), mask_->text(), gateway_->text(), softwareIp_->text(), softwarePort_->text(),
                    firstTerminalId_->text(), restartWait_->text()},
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
    QString text = Devices(planned.size());
    if (firstAddress_->text().isEmpty()) {
      text +=
          planned.size() == 1 ? QStringLiteral(", keeping its address") : QStringLiteral(", each keeping its address");
    } else if (planned.size() == 1) {
      text += QStringLiteral(", ") + AddressText(planned.front()->settings->address);
    } else {
      text += QStringLiteral(", %1 to %2")
                  .arg(AddressText(planned.front()->settings->address), AddressText(planned.back()->settings->address));
    }
    if (const std::size_t others = plan_.rows.size() - planned.size()) {
      text += QStringLiteral("; %1 not planned").arg(others);
    }
    SetStatus(text + QStringLiteral(". Nothing is sent until Apply."));
  }
  apply_->setEnabled(plan_.CanApply());
}

void AssignDialog::ShowRows() {
  const QSignalBlocker quiet(&model_);  // the boxes set here are not the user's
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
      item->setToolTip(r.note);
      item->setData(r.note.isEmpty() ? QVariant() : QVariant(r.note), Qt::AccessibleDescriptionRole);
      if (c == kMac) {
        item->setCheckable(!ran_ && !running_);
        item->setCheckState(leftOut_.contains(r.device.Mac()) ? Qt::Unchecked : Qt::Checked);
      }
      if (rebuild) model_.setItem(row, c, item);
    }
  }
  table_->resizeColumnsToContents();
}

void AssignDialog::RowChecked(QStandardItem* item) {
  if (item->column() != kMac || running_ || ran_) return;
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
  // What the table marks about a MAC is asked about first, as Alter asks.
  if (const QStringList doubts = plan_.Doubts(); !doubts.isEmpty()) {
    if (!c_.form.dialogs.Ask(doubts.join(u'\n') + QStringLiteral("\n\nApply the plan anyway?"))) return;
  }
  running_ = true;
  stopAsked_ = false;
  for (QLineEdit* e : {firstAddress_, mask_, gateway_, softwareIp_, softwarePort_, firstTerminalId_, restartWait_}) {
    e->setEnabled(false);
  }
  ShowRows();  // the boxes no longer change anything
  apply_->setEnabled(false);
  stop_->setEnabled(true);
  stop_->setFocus();
  const PlanRunHooks hooks{[this](const QString& progress) { SetStatus(progress); }, [this] { return stopAsked_; }};
  QString failure;
  try {
    result_ = ApplyPlanInWindow(c_.form, plan_, hooks);
  } catch (const std::exception& e) {
    failure = OneLine(e);
  }
  finishedAt_ = TimeWithZone();
  running_ = false;
  ran_ = true;
  ShowRows();
  SetStatus(result_.Summary());
  stop_->setEnabled(false);
  export_->setEnabled(true);
  close_->setFocus();
  if (!failure.isEmpty()) c_.form.dialogs.ShowError(failure);
  if (closeAsked_) close();
}

void AssignDialog::StopClick() { stopAsked_ = true; }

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
