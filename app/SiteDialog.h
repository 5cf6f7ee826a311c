// "Site": every device of the open site and every device found that is not in it, with how each
// stands against the plan; labels and notes edited here, found devices added, devices removed,
// and the site's plan applied to the devices that differ.
#pragma once

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/PlanRunDialog.h"
#include "change/PlanRun.h"
#include "commissioning/AddressHolders.h"
#include "session/FormContext.h"
#include "site/SiteCsv.h"

namespace Ui {
class SiteDialog;
}

namespace dorix {

struct SiteViewContext {
  FormContext form;
  std::vector<AddressHolder> holders;
  std::function<void()> siteChanged;  // the window keeps the site saved
  std::function<void()> exportAsBuilt;
  std::function<void()> exportAsBuiltReport;
  std::function<void()> newSite;     // a site of the found devices, when none is open
  std::function<QString()> trouble;  // why the site is not saved, or cannot be changed here
};

class SiteDialog final : public PlanRunDialog {
  Q_OBJECT
 public:
  SiteDialog(SiteViewContext context, QWidget* parent = nullptr);
  ~SiteDialog() override;

  enum Column { kLabel, kMac, kModel, kPlanned, kFound, kState, kResult, kNote, kColumns };
  static const QStringList& Headings();

 private:
  void ShowRows();
  // The status line: the rows' counts, and why the site is not saved or not changed here.
  void ShowStatus();
  std::vector<MacAddress> SelectedMacs() const;
  void ItemEdited(QStandardItem* item);
  void AddClick();
  void RemoveClick();
  void ApplyClick();
  void NewSiteClick();
  void SelectionChanged();
  // The map of the network chosen, as the rows stand; the networks offered follow the rows.
  void ShowMap();
  // A free cell of the map chosen: the selected devices of the site are planned from there.
  void FreeAddressChosen(Ipv4Address first);
  void SelectMacs(const std::vector<MacAddress>& macs);
  // The site open here may be changed (it is not read-only).
  bool Editable() const;
  // A device as the view names it: its MAC, and its label in the site beside it.
  QString Named(MacAddress mac) const;
  // One of the site's edits: the open site takes it, and is kept saved, only when it changed
  // something.
  bool EditSite(const std::function<bool(Site&)>& edit);

  std::unique_ptr<Ui::SiteDialog> ui_;
  QPushButton* newSite_;
  SiteViewContext c_;
  std::vector<SiteRow> rows_;
  std::map<MacAddress, Verdict> results_;  // the last Apply plan's, by device
  std::vector<Ipv4Network> networks_;      // of the rows, as the network box lists them
  bool filling_ = false;
  QString counts_;

  QStandardItemModel model_;
  QSortFilterProxyModel filtered_;
};

}  // namespace dorix
