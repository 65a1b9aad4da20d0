/*
 * Finds an account under the account map's reader lock and returns its entry with the guard that
 * pins it.
 */
#include "commands/imap/mail_command_frame.hpp"

namespace tervalo {

asio::awaitable<std::expected<LockedAccount, std::string>> lock_account(
    const BridgeState& state, std::string_view account_id) {
  auto accounts = co_await state.account_map->read();
  const auto found = accounts->find(std::string(account_id));
  if (found == accounts->end()) co_return std::unexpected(std::string("account not found"));
  const AccountEntry& entry = found->second;
  // The reader guard travels with the entry, so the lock stays held until the caller drops the
  // result.
  co_return LockedAccount{std::move(accounts), entry};
}

}  // namespace tervalo
