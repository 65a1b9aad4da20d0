/*
 * The adapter is built from the record before the record is moved into the entry, and the id is
 * copied out first for the same reason.
 */
#include "bridge/imap_adapter/register_bridge_account.hpp"

#include <memory>

#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/not_configured_backend.hpp"

namespace tervalo {

std::string register_bridge_account(AccountMap& account_map, AccountConfig config,
                                    Runtime& runtime) {
  std::string id = config.id;
  auto adapter = std::make_unique<ImapAdapter>(connection_params_from_config(config, runtime));
  AccountEntry entry{std::move(config), std::move(adapter),
                     std::make_unique<NotConfiguredBackend>(),
                     std::make_unique<NotConfiguredBackend>()};
  // insert_or_assign replaces an entry that already has this id, where insert would keep the old
  // one.
  account_map.insert_or_assign(id, std::move(entry));
  return id;
}

}  // namespace tervalo
