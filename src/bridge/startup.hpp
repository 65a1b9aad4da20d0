#pragma once
#include "bridge/bridge_state.hpp"

namespace tervalo {

class Runtime;

// Builds the shared state of a run: the account map filled from the account store, and the
// event channel, whose first receiver is released at once (events sent before the window's
// forwarder subscribes are lost). The accounts' adapters run their cache work on `runtime`.
BridgeState make_bridge_state(Runtime& runtime);

}  // namespace tervalo
