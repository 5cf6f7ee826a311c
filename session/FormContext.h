// What the window's handlers work on: its controls and state, and the platform.
#pragma once

#include "platform/AdapterQuery.h"
#include "platform/Dialogs.h"
#include "platform/UdpEndpoint.h"
#include "platform/Waits.h"
#include "session/FormState.h"
#include "session/FormView.h"

namespace dorix {

struct FormContext {
  FormView& view;
  FormState& state;
  UdpEndpoint& endpoint;
  Waits& waits;
  Dialogs& dialogs;
  AdapterQuery& adapters;
};

}  // namespace dorix
