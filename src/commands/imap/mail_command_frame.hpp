#pragma once
// What every mail command shares: the account is looked up under the account map's reader
// lock, which the command keeps until its backend work has answered, so the account cannot be
// changed or removed meanwhile.
#include <expected>
#include <string>
#include <string_view>

#include "main/bridge_state.hpp"

namespace tervalo {

// The entry of `account_id` (exact text), or nullptr.
const AccountEntry* find_account(const AccountMap& accounts, std::string_view account_id);

// The answer for an id that is not in the map.
std::unexpected<std::string> account_not_found();

}  // namespace tervalo
