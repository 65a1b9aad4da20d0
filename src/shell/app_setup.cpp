#include "shell/app_setup.hpp"

#include "bridge/startup_indexer.hpp"
#include "dispatch/forward_imap_events.hpp"
#include "platform/app_log.hpp"
#include "shell/main_thread.hpp"
#include "shell/main_window.hpp"

namespace tervalo::shell {

std::expected<void, std::string> app_setup(GtkApplication* application, const AppContext& context,
                                           BridgeState state, Runtime& runtime) {
  auto window = create_main_window(application, context, CommandContext{state, runtime});
  if (!window) return std::unexpected(window.error());
  write_log_line("SYSTEM", "Window created");
  // Saved accounts are brought up to date one after the other, then watched.
  runtime.spawn(run_startup_indexer(state, runtime));

  // From here on the channel has a receiver: mail events are no longer lost.
  BroadcastReceiver<std::string> receiver = state.event_sender.subscribe();
  MainWindow* main = *window;
  PageEventEmitter emit_to_page = [main](std::string_view event, json::Value payload) {
    run_on_main_thread([main, event = std::string(event), payload = std::move(payload)]() {
      main->events.emit(event, payload);
    });
  };
  runtime.spawn(forward_imap_events(std::move(emit_to_page), std::move(receiver)));
  return {};
}

}  // namespace tervalo::shell
