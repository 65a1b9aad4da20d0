#pragma once
#include "main/bridge_state.hpp"

namespace tervalo {

// Builds the shared state of a run: the account map filled from the account store, and the
// event channel, whose first receiver is released at once (events sent before the window's
// forwarder subscribes are lost).
BridgeState make_bridge_state();

}  // namespace tervalo
