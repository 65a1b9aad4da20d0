#pragma once
#include <string>

#include "main/bridge_state.hpp"
#include "records/account_config.hpp"

namespace tervalo {

// Builds the account's entry (its record, an ImapAdapter, the two not-configured services) and
// puts it into the map under the record's id, replacing and destroying an entry of that id.
// The caller holds the map exclusively: the writer lock, or sole ownership at start-up.
// Returns the id.
std::string register_bridge_account(AccountMap& account_map, AccountConfig config);

}  // namespace tervalo
