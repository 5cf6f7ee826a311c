/*
 * Turns the grid's current row into what the form needs: texts for the edit panel, an offer of an
 * unused address, or the URL of the device's page. Apart from the plain text splitter, each public
 * function starts from the IsDeviceRow test, directly or through another, and does nothing for a
 * row without a MAC. The cell texts go to the panel as they are, without a range check.
 */
#include "config/Selection.h"

#include "discovery/DeviceNotes.h"
#include "discovery/DeviceTable.h"
#include "discovery/NetworkRules.h"
#include "platform/Socket.h"

namespace dorix {
namespace {

bool IsDeviceRow(const StringGrid& grid) {
  // A table of two rows lists no device, and the trailing row has no MAC.
  return grid.RowCount() != 2 && !grid.Cells(col::kMac, grid.Row()).isEmpty();
}

// An empty cell shows as four zeros, not as four blank fields.
void FillGroup(FormView& view, const QString& cell, std::array<Field, 4> fields) {
  const std::array<QString, 4> parts =
      cell.isEmpty() ? std::array<QString, 4>{"0", "0", "0", "0"} : SplitDotted(cell);
  for (std::size_t i = 0; i < 4; ++i) view.SetText(fields[i], parts[i]);
}

}  // namespace

// Cuts at the first three dots, and what remains is the last part, further dots included:
// "1.2.3.4.5" gives 1, 2, 3 and "4.5", and "7" gives three empty parts and 7.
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

std::optional<FreeAddressOffer> OfferFreeAddress(const StringGrid& grid, const FormState& state) {
  if (!IsDeviceRow(grid)) return std::nullopt;
  // heardOn is looked up by the MAC text as the grid shows it. Without an entry the network to
  // search is unknown, so there is no offer.
  const auto on = state.heardOn.find(grid.Cells(col::kMac, grid.Row()));
  if (on == state.heardOn.end()) return std::nullopt;
  std::vector<std::uint32_t> taken;
  const auto take = [&](const QString& ip) {
    if (const auto n = net::ParseDottedQuad(ip.toStdString())) taken.push_back(*n);
  };
  for (const LocalAddress& own : state.report.addresses) take(own.ip);
  // Row 0 holds the headings and the last row is empty: with 5 rows, rows 1 to 3 are read. The
  // current device's own address counts as taken too.
  for (int row = 1; row <= grid.RowCount() - 2; ++row) take(grid.Cells(col::kAddress, row));
  const Ipv4Network network = NetworkOf(on->second);
  FreeAddressOffer offer{on->second, network.Text(), std::nullopt};
  if (const auto free = FreeAddress(network, taken)) offer.address = QString::fromStdString(net::ToText(*free));
  return offer;
}

bool FillFreeAddress(FormView& view, FormState& state) {
  const auto offer = OfferFreeAddress(view.Grid(), state);
  if (!offer || !offer->address) return false;
  // Must come before the fills below: it writes the row's own address, mask and gateway into the
  // same fields and would undo the offer.
  SelectDevice(view, state);
  FillGroup(view, *offer->address, {Field::IP1, Field::IP2, Field::IP3, Field::IP4});
  FillGroup(view, offer->heardOn.mask, {Field::Mask1, Field::Mask2, Field::Mask3, Field::Mask4});
  FillGroup(view, offer->heardOn.gateway, {Field::GW1, Field::GW2, Field::GW3, Field::GW4});
  return true;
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
