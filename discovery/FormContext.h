// What the window's handlers work on: its controls and state, the replies, and the platform.
#pragma once

#include "discovery/FormState.h"
#include "discovery/FormView.h"
#include "discovery/ReplyStore.h"
#include "platform/Dialogs.h"
#include "platform/UdpEndpoint.h"
#include "platform/Waits.h"

namespace dorix {

struct FormContext {
  FormView& view;
  FormState& state;
  ReplyStore& store;
  UdpEndpoint& endpoint;
  Waits& waits;
  Dialogs& dialogs;
};

}  // namespace dorix
