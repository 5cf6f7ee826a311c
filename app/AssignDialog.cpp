#include "app/AssignDialog.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "devices/NetworkRules.h"
#include "platform/DeviceText.h"
#include "table/TableText.h"
#include "interfaces/Passes.h"
#include "platform/SaveFile.h"

namespace dorix {

const QStringList& AssignDialog::Headings() {
  static const QStringList headings{QStringLiteral("MAC Address"),    QStringLiteral("Model Name"),
                                    QStringLiteral("IP Address"),     QStringLiteral("New IP Address"),
                                    QStringLiteral("New Terminal ID"), QStringLiteral("Result")};
  return headings;
}

AssignDialog::AssignDialog(AssignContext context, const PlanFields& defaults, QWidget* parent)
    : QDialog(parent), c_(std::move(context)) {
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
  softwareIp_->setPlaceholderText(QStringLiteral("each device's own"));
  softwarePort_->setPlaceholderText(QStringLiteral("each device's own"));
  firstTerminalId_->setPlaceholderText(QStringLiteral("each device's own"));

  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("Plan"));
  table_->setAccessibleName(QStringLiteral("Plan"));
  table_->setModel(&model_);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setTabKeyNavigation(false);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setStretchLastSection(true);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("PlanStatus"));
  status_->setAccessibleName(QStringLiteral("Status"));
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
  if (running_ || !results_.empty()) return;  // the plan that ran stays as it ran
  plan_ = MakePlan(c_.devices,
                   {firstAddress_->text(), mask_->text(), gateway_->text(), softwareIp_->text(), softwarePort_->text(),
                    firstTerminalId_->text(), restartWait_->text()},
                   c_.holders);
  ShowRows();
  if (!plan_.CanApply()) {
    status_->setText(plan_.refusal);
  } else {
    const QString addresses = plan_.rows.size() == 1
                                  ? QStringLiteral("1 device, %1").arg(AddressText(plan_.rows.front().address))
                                  : QStringLiteral("%1 devices, %2 to %3")
                                        .arg(plan_.rows.size())
                                        .arg(AddressText(plan_.rows.front().address),
                                             AddressText(plan_.rows.back().address));
    status_->setText(addresses + QStringLiteral(". Nothing is sent until Apply."));
  }
  apply_->setEnabled(plan_.CanApply());
}

void AssignDialog::ShowRows() {
  model_.clear();
  model_.setHorizontalHeaderLabels(Headings());
  const bool ran = !finishedAt_.isEmpty();
  for (std::size_t i = 0; i < plan_.rows.size(); ++i) {
    const PlanRow& r = plan_.rows[i];
    const QString result = i < results_.size() ? results_[i].Text() : ran ? QStringLiteral("Not sent") : QString();
    QList<QStandardItem*> cells;
    for (const QString& text : {QString::fromLatin1(r.device.Mac().Text()), DeviceText(r.device.record.modelName),
                                AddressText(r.device.Address()), AddressText(r.address), QString::number(r.terminalId),
                                result}) {
      auto* item = new QStandardItem(text);
      if (!r.note.isEmpty()) {
        item->setToolTip(r.note);
        item->setData(r.note, Qt::AccessibleDescriptionRole);
      }
      cells << item;
    }
    model_.appendRow(cells);
  }
  table_->resizeColumnsToContents();
}

void AssignDialog::ApplyClick() {
  if (running_ || !plan_.CanApply() || !results_.empty()) return;
  running_ = true;
  stopAsked_ = false;
  for (QLineEdit* e : {firstAddress_, mask_, gateway_, softwareIp_, softwarePort_, firstTerminalId_, restartWait_}) {
    e->setEnabled(false);
  }
  apply_->setEnabled(false);
  stop_->setEnabled(true);
  stop_->setFocus();
  const PlanRunHooks hooks{[this](const QString& progress) { status_->setText(progress); },
                           [this] { return stopAsked_; }};
  PlanRun run(c_.form, c_.store);
  QString failure;
  try {
    const int sent = run.Apply(plan_, hooks);
    results_ = run.Verify(plan_, sent, hooks);
  } catch (const std::exception& e) {
    failure = OneLine(e);
  }
  finishedAt_ = QDateTime::currentDateTime().toString(Qt::ISODate);
  running_ = false;
  ShowRows();
  QString summary = ResultSummary(results_);
  if (results_.size() < plan_.rows.size()) summary += QStringLiteral(", %1 not sent").arg(plan_.rows.size() - results_.size());
  status_->setText(summary);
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
  std::vector<QStringList> lines{{QStringLiteral("MAC Address"), QStringLiteral("Model Name"),
                                  QStringLiteral("Old IP Address"), QStringLiteral("New IP Address"),
                                  QStringLiteral("Terminal ID"), QStringLiteral("Result"), QStringLiteral("Time")}};
  for (int r = 0; r < model_.rowCount(); ++r) {
    QStringList line;
    for (int c = 0; c < model_.columnCount(); ++c) line << model_.item(r, c)->text();
    line << finishedAt_;
    lines.push_back(line);
  }
  try {
    SaveFileAtomically(*path, CsvFile(lines));
  } catch (const std::exception& e) {
    c_.form.dialogs.ShowError(OneLine(e));
  }
}

void AssignDialog::closeEvent(QCloseEvent* event) {
  if (running_) {
    // Closing while the plan runs asks first; then the run ends at its next step and the
    // dialog closes.
    event->ignore();
    if (!closeAsked_ && c_.form.dialogs.Ask(QStringLiteral("The plan is being applied. Stop and close?"))) {
      closeAsked_ = true;
      stopAsked_ = true;
    }
    return;
  }
  QDialog::closeEvent(event);
}

void AssignDialog::reject() {
  // Escape closes like Close does, asking first while the plan runs.
  if (running_) {
    close();
    return;
  }
  QDialog::reject();
}

}  // namespace dorix
