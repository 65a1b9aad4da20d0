#pragma once
#include <string>

#include "bridge/bridge_state.hpp"
#include "records/account_config.hpp"

namespace tervalo {

class Runtime;

// Builds the account's entry (its record, an ImapAdapter, the two not-configured services) and
// puts it into the map under the record's id, replacing and destroying an entry of that id.
// The caller holds the map exclusively: the writer lock, or sole ownership at start-up.
// Returns the id. The adapter runs its cache work on `runtime`'s blocking pool.
std::string register_bridge_account(AccountMap& account_map, AccountConfig config,
                                    Runtime& runtime);

}  // namespace tervalo
