// What the window's handlers work on: its controls and state, the reply store its endpoint
// fills, and the platform.
#pragma once

#include "platform/AdapterQuery.h"
#include "platform/Dialogs.h"
#include "platform/UdpEndpoint.h"
#include "platform/Waits.h"
#include "search/Engine.h"
#include "search/ReplyStore.h"
#include "session/FormState.h"
#include "session/FormView.h"

namespace dorix {

struct FormContext {
  FormView& view;
  FormState& state;
  ReplyStore& store;
  UdpEndpoint& endpoint;
  Waits& waits;
  Dialogs& dialogs;
  AdapterQuery& adapters;
  AddressProbe& probe;

  // The engine as the window hands it down: its endpoint, store and inventory, the memo showing
  // each report written anew, the window's journal.
  dorix::Engine Engine() const {
    FormView* shown = &view;
    return {endpoint,
            store,
            waits,
            adapters,
            probe,
            state.inventory,
            [shown](const QStringList& lines) { shown->ShowReport(lines); },
            state.journal};
  }
};

}  // namespace dorix
