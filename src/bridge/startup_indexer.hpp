#pragma once
// The start-up indexer: every restored account's message cache is brought up to date, one
// account after the other, and each account's INBOX watcher is started after its pass,
// whatever the pass's outcome, except a refused login: that account then waits for a change
// of its settings. Accounts added later get their pass and watcher from the account commands.
#include <asio/awaitable.hpp>

#include "bridge/bridge_state.hpp"

namespace tervalo {

class Runtime;

// Logs "Indexed N messages for NAME" or "Index failed for NAME: ERROR" (category BRIDGE) per
// account. The account map's reader lock is held only while the configurations are copied
// and while a watcher is started, never during a pass.
asio::awaitable<void> run_startup_indexer(BridgeState state, Runtime& runtime);

}  // namespace tervalo
