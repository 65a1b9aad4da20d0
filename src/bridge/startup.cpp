#include "bridge/startup.hpp"

#include "bridge/restore_saved_accounts.hpp"
#include "store/cache_dir.hpp"

namespace tervalo {

BridgeState make_bridge_state(Runtime& runtime) {
  // Earlier versions left the cached mail and the account store readable to every user.
  restrict_cache_dir_to_owner();
  auto account_map = std::make_shared<AsyncRwLock<AccountMap>>();
  // The map is not shared yet, so the restore needs no lock.
  restore_saved_accounts(account_map->unshared(), runtime);
  auto [sender, first_receiver] = BroadcastSender<std::string>::create(kEventChannelCapacity);
  return BridgeState{std::move(account_map), std::move(sender)};
}

}  // namespace tervalo
