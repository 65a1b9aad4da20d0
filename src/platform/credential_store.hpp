#pragma once
// Secrets of the program in the Secret Service (the desktop's keyring), one item per key under
// the service "tervalo-desktop". Items of the page's credential commands and items of the IMAP
// accounts carry different scopes, so neither can reach the other's secrets whatever key it
// names. Every call blocks on D-Bus: run it on the blocking pool.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tervalo {

inline constexpr std::string_view kCredentialService = "tervalo-desktop";

enum class CredentialScope {
  page,     // keys the page chooses through the credential commands
  account,  // the secrets of IMAP accounts, kept out of the page's reach
};

struct CredentialEntry {
  std::string key;
  CredentialScope scope;
};

// Names an entry; nothing is read or written. Fails for a key longer than 513 bytes.
std::expected<CredentialEntry, std::string> credential_entry(std::string_view key,
                                                             CredentialScope scope);

// Writes or replaces the secret. Fails for a secret longer than 1280 UTF-16 code units, before
// the keyring is called.
std::expected<void, std::string> write_secret(const CredentialEntry& entry,
                                              std::string_view secret);
// The secret, or nothing when the entry does not exist.
std::expected<std::optional<std::string>, std::string> read_secret(const CredentialEntry& entry);
// Removing an entry that does not exist succeeds.
std::expected<void, std::string> delete_secret(const CredentialEntry& entry);

}  // namespace tervalo
