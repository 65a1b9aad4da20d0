/*
 * Lists every account under the map's reader lock, each turned into its JSON record with secrets
 * emptied, in the map's own iteration order.
 */
#include "commands/imap/account_commands.hpp"

namespace tervalo {

asio::awaitable<CommandResult> imap_list_accounts(CommandContext& context, const CommandArgs&) {
  const auto accounts = co_await context.state.account_map->read();
  json::Array listed;
  listed.reserve(accounts->size());
  for (const auto& [id, entry] : *accounts) {
    listed.push_back(account_config_to_value(without_secrets(entry.config)));
  }
  co_return json::Value(std::move(listed));
}

}  // namespace tervalo
