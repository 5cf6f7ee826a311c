#include "config/Selection.h"

#include "discovery/DeviceTable.h"

namespace dorix {
namespace {

bool IsDeviceRow(const StringGrid& grid) {
  // A table of two rows lists no device, and the trailing row has no MAC.
  return grid.RowCount() != 2 && !grid.Cells(col::kMac, grid.Row()).isEmpty();
}

void FillGroup(FormView& view, const QString& cell, std::array<Field, 4> fields) {
  const std::array<QString, 4> parts =
      cell.isEmpty() ? std::array<QString, 4>{"0", "0", "0", "0"} : SplitDotted(cell);
  for (std::size_t i = 0; i < 4; ++i) view.SetText(fields[i], parts[i]);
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
  state.selectedMac = grid.Cells(col::kMac, row);
  view.SetText(Field::Mac, state.selectedMac);
  FillGroup(view, grid.Cells(col::kAddress, row), {Field::IP1, Field::IP2, Field::IP3, Field::IP4});
  FillGroup(view, grid.Cells(col::kMask, row), {Field::Mask1, Field::Mask2, Field::Mask3, Field::Mask4});
  view.SetText(Field::SoftwareIp, grid.Cells(col::kSoftwareIp, row));
  view.SetText(Field::SoftwarePort, grid.Cells(col::kSoftwarePort, row));
  view.SetText(Field::TerminalId, grid.Cells(col::kTerminalId, row));
  FillGroup(view, grid.Cells(col::kGateway, row), {Field::GW1, Field::GW2, Field::GW3, Field::GW4});
}

std::optional<QString> DeviceUrl(const StringGrid& grid) {
  if (!IsDeviceRow(grid)) return std::nullopt;
  const int row = grid.Row();
  return QStringLiteral("http://") + grid.Cells(col::kAddress, row) + u':' + grid.Cells(col::kWebPort, row);
}

void OpenDevicePage(const StringGrid& grid, Shell& shell) {
  if (const auto url = DeviceUrl(grid)) shell.OpenUrl(*url);
}

}  // namespace dorix
