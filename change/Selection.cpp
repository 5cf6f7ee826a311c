#include "change/Selection.h"

#include "commissioning/FreeAddress.h"
#include "table/DeviceTable.h"

namespace dorix {
namespace {

void FillGroup(FormView& view, FieldGroup group, const QString& cell) {
  view.SetOctetTexts(group, cell.isEmpty() ? std::array<QString, 4>{"0", "0", "0", "0"} : SplitDotted(cell));
}

}  // namespace

std::array<QString, 4> SplitDotted(const QString& text) {
  std::array<QString, 4> parts;
  QString rest = text;
  for (std::size_t i = 0; i < 3; ++i) {
    const qsizetype dot = rest.indexOf(u'.');
    if (dot < 0) continue;  // no dot: an empty part, the rest unchanged
    parts[i] = rest.left(dot);
    rest = rest.mid(dot + 1);
  }
  parts[3] = rest;
  return parts;
}

void SelectDevice(FormView& view, FormState& state) {
  const StringGrid& grid = view.Grid();
  if (!IsDeviceRow(grid)) return;
  const int row = grid.Row();
  state.selectedMac = grid.CellText(col::kMac, row);
  view.SetText(Field::Mac, state.selectedMac);
  FillGroup(view, FieldGroup::Address, grid.CellText(col::kAddress, row));
  FillGroup(view, FieldGroup::Mask, grid.CellText(col::kMask, row));
  view.SetText(Field::SoftwareIp, grid.CellText(col::kSoftwareIp, row));
  view.SetText(Field::SoftwarePort, grid.CellText(col::kSoftwarePort, row));
  view.SetText(Field::TerminalId, grid.CellText(col::kTerminalId, row));
  FillGroup(view, FieldGroup::Gateway, grid.CellText(col::kGateway, row));
}

bool FillFreeAddress(FormView& view, FormState& state, const std::vector<Neighbour>& neighbours) {
  const auto offer = OfferFreeAddress(view.Grid(), state, neighbours);
  if (!offer || !offer->address) return false;
  SelectDevice(view, state);
  FillGroup(view, FieldGroup::Address, *offer->address);
  FillGroup(view, FieldGroup::Mask, QString::fromStdString(offer->heardOn.mask.Text()));
  FillGroup(view, FieldGroup::Gateway, QString::fromStdString(offer->heardOn.gateway.Text()));
  return true;
}

std::optional<QString> DeviceUrl(const StringGrid& grid) {
  if (!IsDeviceRow(grid)) return std::nullopt;
  const int row = grid.Row();
  return QStringLiteral("http://") + grid.CellText(col::kAddress, row) + u':' + grid.CellText(col::kWebPort, row);
}

void OpenDevicePage(const StringGrid& grid, Shell& shell, Dialogs& dialogs) {
  const auto url = DeviceUrl(grid);
  if (!url) return;
  const QString address = grid.CellText(col::kAddress, grid.Row());
  const auto ip = Ipv4Address::Read(address.toStdString());
  QString why;
  if (!ip) {
    why = QStringLiteral("%1 is no IPv4 address").arg(address);
  } else if (!ip->IsHostAddress()) {
    why = QStringLiteral("no device can have the address %1").arg(address);
  } else if (grid.CellText(col::kWebPort, grid.Row()) == QLatin1String("0")) {
    why = QStringLiteral("its web port is 0");
  }
  if (!why.isEmpty()) {
    dialogs.ShowMessage(QStringLiteral("The web page of this device cannot be opened: %1.").arg(why));
    return;
  }
  shell.OpenUrl(*url);
}

}  // namespace dorix
