/*
 * Three page commands over the platform keyring. Each first maps the page's key to an entry in the
 * page scope, which keeps account entries out of reach, and then writes, reads or deletes the
 * secret. Any error text from the mapping or the keyring is returned unchanged and stops the
 * command.
 */
#include "commands/credentials/credential_commands.hpp"

#include "platform/credential_store.hpp"

namespace tervalo {

CommandResult store_credential(const CommandArgs& args) {
  auto entry = credential_entry(args.text("key"), CredentialScope::page);
  if (!entry) return std::unexpected(std::move(entry.error()));
  if (auto written = write_secret(*entry, args.text("value")); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return json::Value(true);
}

CommandResult get_credential(const CommandArgs& args) {
  auto entry = credential_entry(args.text("key"), CredentialScope::page);
  if (!entry) return std::unexpected(std::move(entry.error()));
  auto secret = read_secret(*entry);
  if (!secret) return std::unexpected(std::move(secret.error()));
  // A missing entry reads as empty text, not as an error, so the page cannot tell an absent secret
  // from an empty one.
  return json::Value(secret->value_or(""));
}

CommandResult delete_credential(const CommandArgs& args) {
  auto entry = credential_entry(args.text("key"), CredentialScope::page);
  if (!entry) return std::unexpected(std::move(entry.error()));
  if (auto deleted = delete_secret(*entry); !deleted)
    return std::unexpected(std::move(deleted.error()));
  return json::Value(true);
}

}  // namespace tervalo
