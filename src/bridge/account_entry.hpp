#pragma once
// One account's entry in the account map, built by register_bridge_account. The entry owns its
// backends; replacing or removing the entry destroys them.
#include <memory>

#include "bridge/imap_adapter/mail_backend.hpp"
#include "bridge/imap_adapter/not_configured_backend.hpp"
#include "records/account_config.hpp"

namespace tervalo {

struct AccountEntry {
  AccountConfig config;                       // as registered, secrets included
  std::unique_ptr<MailBackend> mail_backend;  // an ImapAdapter
  std::unique_ptr<AuxBackend> aux_backend_a;  // NotConfiguredBackend: nothing calls it
  std::unique_ptr<AuxBackend> aux_backend_b;  // NotConfiguredBackend: nothing calls it
};

}  // namespace tervalo
