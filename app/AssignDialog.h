// "Assign addresses": an address plan for the selected devices, read before anything is sent,
// then applied and verified device by device.
#pragma once

#include <QStandardItemModel>
#include <set>
#include <vector>

#include "app/PlanRunDialog.h"
#include "change/PlanRun.h"
#include "commissioning/AddressPlan.h"
#include "session/FormContext.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace dorix {

struct AssignContext {
  FormContext form;
  DeviceList devices;  // the selected devices, in table order
  std::vector<AddressHolder> holders;
};

class AssignDialog final : public PlanRunDialog {
  Q_OBJECT
 public:
  AssignDialog(AssignContext context, const PlanFields& defaults, QWidget* parent = nullptr);

  const AddressPlan& Plan() const { return plan_; }
  // Per row of the plan, its verdict once the plan ran; nothing for a row not planned.
  const std::vector<std::optional<Verdict>>& Results() const { return result_.verdicts; }

  // The plan's column headings, in order.
  static const QStringList& Headings();

 private:
  QLineEdit* AddField(QFormLayout* form, const char* objectName, const QString& caption, const QString& text);
  void UpdatePlan();
  void ApplyClick();
  void StopClick();
  void ExportClick();
  void ShowRows();
  void RowChecked(QStandardItem* item);

  AssignContext c_;
  AddressPlan plan_;
  std::set<MacAddress> leftOut_;
  PlanResult result_;
  bool ran_ = false;
  QString finishedAt_;  // when the results came, with the zone, for the report

  QLineEdit* firstAddress_ = nullptr;
  QLineEdit* mask_ = nullptr;
  QLineEdit* gateway_ = nullptr;
  QLineEdit* softwareIp_ = nullptr;
  QLineEdit* softwarePort_ = nullptr;
  QLineEdit* firstTerminalId_ = nullptr;
  QLineEdit* restartWait_ = nullptr;
  QStandardItemModel model_;
  QTableView* table_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace dorix
