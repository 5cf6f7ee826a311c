#include "session/Selection.h"

#include "commissioning/AddressHolders.h"
#include "commissioning/LinkCheck.h"
#include "devices/NetworkRules.h"
#include "platform/DeviceText.h"

namespace dorix {
namespace {

void FillGroup(FormView& view, FieldGroup group, Ipv4Address address) {
  const Ipv4Octets o = address.Octets();
  view.SetOctetTexts(group,
                     {QString::number(o[0]), QString::number(o[1]), QString::number(o[2]), QString::number(o[3])});
}

}  // namespace

void SelectDevice(FormView& view, FormState& state) {
  const Device* d = state.DeviceAtRow(view.Grid().Row());
  if (!d) return;
  const DeviceRecord& r = d->record;
  state.selectedMac = r.mac;
  view.SetText(Field::Mac, QString::fromLatin1(r.mac.Text()));
  FillGroup(view, FieldGroup::Address, r.address);
  FillGroup(view, FieldGroup::Mask, r.mask);
  view.SetText(Field::SoftwareIp, DeviceText(r.softwareIp));
  view.SetText(Field::SoftwarePort, QString::number(r.softwarePort));
  view.SetText(Field::TerminalId, QString::number(r.terminalId));
  FillGroup(view, FieldGroup::Gateway, r.gateway);
}

std::optional<FreeAddressOffer> OfferFreeAddress(const FormState& state, int row,
                                                 const std::vector<Neighbour>& neighbours) {
  const Device* device = state.DeviceAtRow(row);
  if (!device) return std::nullopt;
  return OfferFreeAddressFor(*device, AddressHolders(state.inventory.report, state.devices, neighbours));
}

std::optional<LinkCheck> FillFreeAddress(FormView& view, FormState& state, const std::vector<Neighbour>& neighbours,
                                         AddressProbe& probe) {
  const Device* device = state.DeviceAtRow(view.Grid().Row());
  if (!device) return std::nullopt;
  // The free addresses the table knows of are asked of the link: a host that never talked to this
  // computer is passed over too.
  const auto probed = OfferProbedFreeAddress(
      probe, *device, AddressHolders(state.inventory.report, state.devices, neighbours), state.devices);
  if (!probed || !probed->offer.address) return std::nullopt;
  const FreeAddressOffer* offer = &probed->offer;
  SelectDevice(view, state);
  FillGroup(view, FieldGroup::Address, *offer->address);
  FillGroup(view, FieldGroup::Mask, offer->heardOn.mask);
  FillGroup(view, FieldGroup::Gateway, offer->heardOn.gateway);
  return probed->check.value_or(LinkCheck{LinkCheck::Kind::Unchecked, {}});
}

QString DeviceUrl(const Device& device) {
  return QStringLiteral("http://%1:%2").arg(AddressText(device.Address())).arg(device.record.webPort);
}

void OpenDevicePage(const Device* device, Shell& shell, Dialogs& dialogs) {
  if (!device) return;
  QString why;
  if (!device->Address().IsHostAddress()) {
    why = QStringLiteral("no device can have the address %1").arg(AddressText(device->Address()));
  } else if (device->record.webPort == 0) {
    why = QStringLiteral("its web port is 0");
  }
  if (!why.isEmpty()) {
    dialogs.ShowMessage(QStringLiteral("The web page of this device cannot be opened: %1.").arg(why));
    return;
  }
  shell.OpenUrl(DeviceUrl(*device));
}

}  // namespace dorix
