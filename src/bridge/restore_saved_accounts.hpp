#pragma once
#include "bridge/bridge_state.hpp"

namespace tervalo {

class Runtime;

// Fills the not yet shared account map with the accounts of the account store and logs them.
// Without a store nothing is restored and nothing is logged.
void restore_saved_accounts(AccountMap& account_map, Runtime& runtime);

}  // namespace tervalo
