#include "bridge/imap_adapter/register_bridge_account.hpp"
#include "bridge/imap_adapter/sync/inbox_watcher.hpp"
#include "commands/imap/account_commands.hpp"
#include "runtime/runtime.hpp"
#include "store/account_store.hpp"

namespace tervalo {
namespace {

// Whether the record still logs in as the same user at the same servers.
bool same_servers_and_user(const AccountConfig& updated, const AccountConfig& current) {
  return updated.imap_host == current.imap_host && updated.imap_port == current.imap_port &&
         updated.smtp_host == current.smtp_host && updated.smtp_port == current.smtp_port &&
         updated.username == current.username;
}

bool is_empty(const std::optional<std::string>& secret) {
  return !secret || secret->empty();
}

// The page lists accounts with their secrets emptied and sends such a record back when the
// user saves the form, so an empty secret means "unchanged". The login secrets stay only with
// the servers and user they were given for: otherwise a changed record would send the stored
// password to a server of the page's choosing. The certificate's password stays with the
// certificate, which is local.
std::expected<void, std::string> keep_unchanged_secrets(AccountConfig& updated,
                                                        const AccountConfig& current) {
  if (same_servers_and_user(updated, current)) {
    if (updated.password.empty()) updated.password = current.password;
    if (is_empty(updated.oauth2_token)) updated.oauth2_token = current.oauth2_token;
  } else if (updated.password.empty()) {
    return std::unexpected(std::string("password required: the server or user name changed"));
  }
  if (is_empty(updated.smime_p12_password)) updated.smime_p12_password = current.smime_p12_password;
  return {};
}

}  // namespace

asio::awaitable<CommandResult> imap_update_account(CommandContext& context,
                                                   const CommandArgs& args) {
  auto config = account_config_from_value(args.value("config"), args.text("accountId"));
  if (!config) co_return std::unexpected(std::move(config.error()));

  // Looking up, saving and replacing under one holding of the writer lock: an update of an
  // account that is not in the map never writes a row.
  auto accounts = co_await context.state.account_map->write();
  const auto current = accounts->find(config->id);
  if (current == accounts->end()) co_return std::unexpected(std::string("account not found"));
  if (auto kept = keep_unchanged_secrets(*config, current->second.config); !kept) {
    co_return std::unexpected(std::move(kept.error()));
  }

  auto save = [config = *config] {
    if (auto store = open_accounts_db()) save_account_config(*store, config);
  };
  co_await context.runtime.run_blocking(std::move(save));
  // The account's watcher starts again with the new settings (a new password, another host);
  // the old one is stopped.
  auto watcher = watch_account_idle(*config, context.state.event_sender, context.runtime);
  context.state.account_tasks->start(context.runtime, config->id, std::move(watcher));
  register_bridge_account(*accounts, std::move(*config), context.runtime);
  co_return CommandValue{};
}

}  // namespace tervalo
