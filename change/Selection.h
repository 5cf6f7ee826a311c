// Selecting a device row: the edit panel filled from it (or from a free address), and the
// device's web page.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include <vector>

#include "platform/AdapterQuery.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "window/FormState.h"
#include "window/FormView.h"

namespace dorix {

// "192.168.1.20" into its four parts; other texts by the same rule ("1..2.3" gives 1, "", 2, 3).
std::array<QString, 4> SplitDotted(const QString& text);

// Copies the current device row into the edit panel and selects the device. The heading row,
// the trailing empty row and an empty table change nothing.
void SelectDevice(FormView& view, FormState& state);

// "http://<address>:<web port>" of the current device row; nothing where no device is current.
std::optional<QString> DeviceUrl(const StringGrid& grid);

// Selects the current device and fills the panel with the offer: that address, the network's
// mask and the interface's gateway (0.0.0.0 stays 0.0.0.0). Nothing is sent until Alter.
// False, changing nothing, when there is no offer.
bool FillFreeAddress(FormView& view, FormState& state, const std::vector<Neighbour>& neighbours);

// Opens the current device's web page.
// A row whose address no device can have (0.0.0.0, loopback, multicast, 255.255.255.255) or
// whose web port is 0 opens nothing and says why: whoever answered the search must not steer
// the browser to a service on this computer.
void OpenDevicePage(const StringGrid& grid, Shell& shell, Dialogs& dialogs);

}  // namespace dorix
