// "Assign addresses": an address plan for the selected devices, read before anything is sent,
// then applied and verified device by device.
#pragma once

#include <QStandardItemModel>
#include <memory>
#include <set>
#include <vector>

#include "app/PlanRunDialog.h"
#include "change/PlanRun.h"
#include "commissioning/AddressPlan.h"
#include "session/FormContext.h"

namespace Ui {
class AssignDialog;
}
class QLineEdit;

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
  ~AssignDialog() override;

  const AddressPlan& Plan() const { return plan_; }
  // Per row of the plan, its verdict once the plan ran; nothing for a row not planned.
  const std::vector<std::optional<Verdict>>& Results() const { return result_.verdicts; }

  // The plan's column headings, in order.
  static const QStringList& Headings();

 private:
  // The fields, in their order on the dialog.
  std::vector<QLineEdit*> Fields() const;
  void UpdatePlan();
  // The map of the network the plan is for, as the plan stands.
  void UpdateMap();
  // A free cell of the map chosen: the plan starts there.
  void FreeAddressChosen(Ipv4Address address);
  void ApplyClick();
  void StopClick();
  void ExportClick();
  void ShowRows();
  void RowChecked(QStandardItem* item);

  std::unique_ptr<Ui::AssignDialog> ui_;
  AssignContext c_;
  AddressPlan plan_;
  std::set<MacAddress> leftOut_;
  PlanResult result_;
  bool ran_ = false;
  bool filling_ = false;  // the rows are being written: their boxes are not the user's
  QString finishedAt_;    // when the results came, with the zone, for the report
  QStandardItemModel model_;
};

}  // namespace dorix
