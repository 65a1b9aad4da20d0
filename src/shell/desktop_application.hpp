#pragma once
// The GTK application around the one window: built, set up and run until the window closes.
#include <expected>
#include <string>

#include "bridge/bridge_state.hpp"
#include "dispatch/app_context.hpp"
#include "runtime/runtime.hpp"

namespace tervalo::shell {

// Runs the event loop until the last window closes. The error is the cause that kept the
// application from being built or its window from being created.
std::expected<void, std::string> run_desktop_application(const AppContext& context,
                                                         BridgeState state, Runtime& runtime);

}  // namespace tervalo::shell
