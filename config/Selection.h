// Selecting a device row: the edit panel filled from it, and the device's web page.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "form/FormState.h"
#include "form/LocalAddresses.h"
#include "form/FormView.h"
#include "platform/Shell.h"

namespace dorix {

// "192.168.1.20" into its four parts; other texts by the same rule ("1..2.3" gives 1, "", 2, 3).
std::array<QString, 4> SplitDotted(const QString& text);

// Copies the current device row into the edit panel and selects the device. The heading row,
// the trailing empty row and an empty table change nothing.
void SelectDevice(FormView& view, FormState& state);

// "http://<address>:<web port>" of the current device row; nothing where no device is current.
std::optional<QString> DeviceUrl(const StringGrid& grid);

// The lowest free address of the network that heard the current device: neither that
// network's own or broadcast address, nor this computer's, nor any listed device's.
struct FreeAddressOffer {
  LocalAddress heardOn;
  QString network;                  // "10.77.1.0/24"
  std::optional<QString> address;   // nothing when the network is full
};
std::optional<FreeAddressOffer> OfferFreeAddress(const StringGrid& grid, const FormState& state);

// Selects the current device and fills the panel with the offer: that address, the network's
// mask and the interface's gateway (0.0.0.0 stays 0.0.0.0). Nothing is sent until Alter.
// False, changing nothing, when there is no offer.
bool FillFreeAddress(FormView& view, FormState& state);

// Opens the current device's web page.
void OpenDevicePage(const StringGrid& grid, Shell& shell);

}  // namespace dorix
