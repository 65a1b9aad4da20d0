#include "bridge/startup_indexer.hpp"

#include <vector>

#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/sync/inbox_watcher.hpp"
#include "bridge/imap_adapter/sync/sync_pass.hpp"
#include "platform/app_log.hpp"
#include "runtime/runtime.hpp"

namespace tervalo {

asio::awaitable<void> run_startup_indexer(BridgeState state, Runtime& runtime) {
  std::vector<AccountConfig> configs;
  {
    auto accounts = co_await state.account_map->read();
    for (const auto& [account_id, entry] : *accounts) configs.push_back(entry.config);
  }

  for (const AccountConfig& config : configs) {
    {
      const ImapAdapter adapter = connection_params_from_config(config, runtime);
      auto indexed = co_await fetch_sync_mailbox(adapter);
      if (indexed) {
        write_log_line("BRIDGE",
                       "Indexed " + std::to_string(*indexed) + " messages for " + config.name);
      } else {
        write_log_line("BRIDGE", "Index failed for " + config.name + ": " + indexed.error().text);
        // A watcher would only try the refused password again and again.
        if (indexed.error().login_refused) {
          announce_login_refusal(config, indexed.error(), state.event_sender);
          continue;
        }
      }
    }
    // The watcher takes the account as it is now: it may have been changed during the pass
    // (its watcher then already runs with the new settings and is simply restarted) or
    // removed (then it gets none). The reader lock keeps a removal from slipping in between.
    auto accounts = co_await state.account_map->read();
    auto entry = accounts->find(config.id);
    if (entry == accounts->end()) continue;
    auto watcher = watch_account_idle(entry->second.config, state.event_sender, runtime);
    state.account_tasks->start(runtime, config.id, std::move(watcher));
  }
}

}  // namespace tervalo
