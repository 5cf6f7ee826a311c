// Selecting a listed device: the edit panel filled from it (or from a free address), and the
// device's web page.
#pragma once

#include <QString>
#include <vector>

#include "commissioning/FreeAddress.h"
#include "commissioning/LinkCheck.h"
#include "devices/Device.h"
#include "platform/AdapterQuery.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "session/FormState.h"
#include "session/FormView.h"

namespace dorix {

// Copies the device of the table's current row into the edit panel and selects it. The heading
// row, the trailing empty row and an empty table change nothing.
void SelectDevice(FormView& view, FormState& state);

// "http://<address>:<web port>" of a device.
QString DeviceUrl(const Device& device);

// Selects the current device and fills the panel with the offer: that address, the network's
// mask and the interface's gateway (0.0.0.0 stays 0.0.0.0). Nothing is sent until Alter.
// False, changing nothing, when there is no offer.
// The offer's address is asked of the link first, and the lowest one no other host answers for
// is filled in; gives how it stands there (unchecked: filled in, never called free). Nothing when
// there is no offer.
std::optional<LinkCheck> FillFreeAddress(FormView& view, FormState& state, const std::vector<Neighbour>& neighbours,
                                         AddressProbe& probe);

// The free-address offer for the device of a table row, with every holder the computer knows of;
// nothing for a row that shows no device.
std::optional<FreeAddressOffer> OfferFreeAddress(const FormState& state, int row,
                                                 const std::vector<Neighbour>& neighbours);

// Opens the device's web page; nothing for no device. A device whose address no device can have
// (0.0.0.0, loopback, multicast, 255.255.255.255) or whose web port is 0 opens nothing and says
// why: whoever answered the search must not steer the browser to a service on this computer.
void OpenDevicePage(const Device* device, Shell& shell, Dialogs& dialogs);

}  // namespace dorix
