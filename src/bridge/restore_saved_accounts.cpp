/*
 * Opens the account store, loads its configurations and registers each one in the account map in
 * load order, logging a count line first and then one line per account.
 */
#include "bridge/restore_saved_accounts.hpp"

#include "bridge/imap_adapter/register_bridge_account.hpp"
#include "platform/app_log.hpp"
#include "store/account_store.hpp"

namespace tervalo {

void restore_saved_accounts(AccountMap& account_map, Runtime& runtime) {
  auto store = open_accounts_db();
  if (!store) return;
  std::vector<AccountConfig> configs = load_account_configs(*store);
  // An empty store logs nothing, so a first start leaves no Loaded line.
  if (configs.empty()) return;
  write_log_line("BRIDGE", "Loaded " + std::to_string(configs.size()) + " saved accounts");
  for (AccountConfig& config : configs) {
    write_log_line("BRIDGE", "  Restoring: " + config.name + " (" + config.email + ")");
    register_bridge_account(account_map, std::move(config), runtime);
  }
}

}  // namespace tervalo
