#pragma once
// The state every command and background task shares: the account map behind its fair
// asynchronous lock, and the sending end of the mail-event channel. Copies are cheap and
// all refer to the same map and channel.
#include <memory>
#include <string>
#include <unordered_map>

#include "bridge/account_entry.hpp"
#include "bridge/imap_adapter/sync/account_tasks.hpp"
#include "runtime/async_rw_lock.hpp"
#include "runtime/broadcast_channel.hpp"

namespace tervalo {

using AccountMap = std::unordered_map<std::string, AccountEntry>;

// Capacity of the mail-event channel: a slower receiver loses the oldest events.
inline constexpr std::size_t kEventChannelCapacity = 64;

struct BridgeState {
  std::shared_ptr<AsyncRwLock<AccountMap>> account_map;
  BroadcastSender<std::string> event_sender;
  // Each account's sync pass and INBOX watcher, stopped and restarted with the account.
  std::shared_ptr<AccountTasks> account_tasks = std::make_shared<AccountTasks>();
};

}  // namespace tervalo
