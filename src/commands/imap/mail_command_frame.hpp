#pragma once
// What every mail command shares: the account is looked up under the account map's reader
// lock, which the command keeps until its backend work has answered, so the account cannot be
// changed or removed meanwhile.
#include <asio/awaitable.hpp>
#include <expected>
#include <string>
#include <string_view>

#include "bridge/bridge_state.hpp"

namespace tervalo {

// An account's entry together with the reader lock that keeps it in the map; the lock is
// released when this is destroyed.
struct LockedAccount {
  AsyncRwLock<AccountMap>::ReadGuard accounts;
  const AccountEntry& entry;
};

// The entry of `account_id` (exact text) under the reader lock, or "account not found".
asio::awaitable<std::expected<LockedAccount, std::string>> lock_account(
    const BridgeState& state, std::string_view account_id);

}  // namespace tervalo
