#pragma once
// The setup step, run once when the application is ready: the window, then the forwarding of
// mail events to the page.
#include <gtk/gtk.h>

#include <expected>
#include <string>

#include "bridge/bridge_state.hpp"
#include "dispatch/app_context.hpp"
#include "runtime/runtime.hpp"

namespace tervalo::shell {

// Creates the window "main", logs "Window created", starts the start-up indexer, subscribes the
// event channel's one receiver and starts `forward_imap_events` with it on the runtime. A window
// that cannot be created is the error; nothing else has happened then.
std::expected<void, std::string> app_setup(GtkApplication* application, const AppContext& context,
                                           BridgeState state, Runtime& runtime);

}  // namespace tervalo::shell
