#pragma once
// The page's four account commands of the IMAP mode. Each changes the account map (under its
// writer lock; listing takes the reader lock) together with the account store.
#include "commands/command.hpp"

namespace tervalo {

// {"config"} → {"id": new account id}
asio::awaitable<CommandResult> imap_add_account(CommandContext& context, const CommandArgs& args);
// {"accountId", "config"} → null, or "account not found". Secrets left empty keep their values.
asio::awaitable<CommandResult> imap_update_account(CommandContext& context,
                                                   const CommandArgs& args);
// {"accountId"} → null, or "account not found".
asio::awaitable<CommandResult> imap_remove_account(CommandContext& context,
                                                   const CommandArgs& args);
// {} → the accounts' records with their secrets emptied, in no particular order.
asio::awaitable<CommandResult> imap_list_accounts(CommandContext& context, const CommandArgs& args);

}  // namespace tervalo
