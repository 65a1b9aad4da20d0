/*
 * Fills one account's connection parameters from its configuration record. Absent hosts become
 * empty, absent ports take the defaults, and SMTP reuses the IMAP username and password.
 */
#include "bridge/imap_adapter/imap_adapter.hpp"

namespace tervalo {

ImapAdapter connection_params_from_config(const AccountConfig& config, Runtime& runtime) {
  ImapAdapter adapter;
  adapter.id = config.id;
  adapter.imap_host = config.imap_host.value_or("");
  adapter.imap_port = config.imap_port.value_or(kDefaultImapPort);
  adapter.username = config.username;
  adapter.password = config.password;
  adapter.smtp_host = config.smtp_host.value_or("");
  adapter.smtp_port = config.smtp_port.value_or(kDefaultSmtpPort);
  adapter.smtp_username = config.username;
  adapter.smtp_password = config.password;
  adapter.runtime = &runtime;
  return adapter;
}

}  // namespace tervalo
