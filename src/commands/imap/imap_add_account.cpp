#include "bridge/imap_adapter/register_bridge_account.hpp"
#include "bridge/imap_adapter/sync/inbox_watcher.hpp"
#include "commands/imap/account_commands.hpp"
#include "platform/random_uuid.hpp"
#include "runtime/runtime.hpp"
#include "store/account_store.hpp"

namespace tervalo {

asio::awaitable<CommandResult> imap_add_account(CommandContext& context, const CommandArgs& args) {
  auto id = new_uuid_v4();
  if (!id) co_return std::unexpected(std::move(id.error()));
  auto config = account_config_from_value(args.value("config"), *id);
  if (!config) co_return std::unexpected(std::move(config.error()));

  // The store and the keyring block; a failure leaves the account in memory only.
  auto save = [config = *config] {
    if (auto store = open_accounts_db()) save_account_config(*store, config);
  };
  co_await context.runtime.run_blocking(std::move(save));

  // The new account's sync pass and then its INBOX watcher, on copies of the record and of the
  // event sender; removing or changing the account stops the task.
  auto sync_then_idle = run_sync_then_idle(*config, context.state.event_sender, context.runtime);
  context.state.account_tasks->start(context.runtime, *id, std::move(sync_then_idle));

  {
    auto accounts = co_await context.state.account_map->write();
    register_bridge_account(*accounts, std::move(*config), context.runtime);
  }
  co_return json::Value(json::Object{{"id", json::Value(std::move(*id))}});
}

}  // namespace tervalo
