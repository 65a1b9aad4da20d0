/*
 * Keeps an account record's three secret fields in the credential store, one account-scoped entry
 * per account and field, keyed by the account id, a colon and the field name. entry_of builds that
 * entry, and secret_of and set_secret map a field to its member of the record. The four public
 * functions each loop over kSecretFields with these helpers. Storing writes non-empty values and
 * deletes the entries of empty or unset ones, so in the keyring an empty secret and a missing one
 * are the same. Filling overwrites a field only when the keyring returns a value for it.
 */
#include "store/account_secrets.hpp"

#include <array>
#include <optional>
#include <string>

#include "platform/credential_store.hpp"

namespace tervalo {
namespace {

// The fields are named in the keys so that the three entries of one account stay apart.
enum class SecretField { password, oauth2_token, smime_p12_password };
// Every public function visits the fields in this order and goes on through all three whatever
// happens to one of them.
constexpr std::array kSecretFields = {SecretField::password, SecretField::oauth2_token,
                                      SecretField::smime_p12_password};

std::string_view field_name(SecretField field) {
  switch (field) {
    case SecretField::password:
      return "password";
    case SecretField::oauth2_token:
      return "oauth2_token";
    case SecretField::smime_p12_password:
      return "smime_p12_password";
  }
  // Reached only for a value outside the enum.
  return {};
}

// For account "a1" and oauth2_token the key is "a1:oauth2_token". No entry comes back when
// credential_entry gives none; storing counts that as a failure, the others skip the field.
std::optional<CredentialEntry> entry_of(std::string_view account_id, SecretField field) {
  auto entry = credential_entry(std::string(account_id) + ":" + std::string(field_name(field)),
                                CredentialScope::account);
  if (!entry) return std::nullopt;
  return std::move(*entry);
}

// An unset optional and an empty string both give an empty view, so no caller can tell them apart.
std::string_view view_of(const std::optional<std::string>& secret) {
  return secret ? std::string_view(*secret) : std::string_view();
}

// The field's value; empty when the field is absent.
std::string_view secret_of(const AccountConfig& config, SecretField field) {
  switch (field) {
    case SecretField::password:
      return config.password;
    case SecretField::oauth2_token:
      return view_of(config.oauth2_token);
    case SecretField::smime_p12_password:
      return view_of(config.smime_p12_password);
  }
  return {};
}

// password is a plain string; the other two are optionals, and assigning to them sets them.
void set_secret(AccountConfig& config, SecretField field, std::string secret) {
  switch (field) {
    case SecretField::password:
      config.password = std::move(secret);
      break;
    case SecretField::oauth2_token:
      config.oauth2_token = std::move(secret);
      break;
    case SecretField::smime_p12_password:
      config.smime_p12_password = std::move(secret);
      break;
  }
}

}  // namespace

// A failure does not stop the loop: if the password write fails, the token is still written and
// the result is false.
bool store_account_secrets(const AccountConfig& config) {
  bool all_stored = true;
  for (const SecretField field : kSecretFields) {
    const auto entry = entry_of(config.id, field);
    if (!entry) {
      all_stored = false;
      continue;
    }
    const std::string_view secret = secret_of(config, field);
    // Deleting the entry of an emptied field keeps the old value from coming back at the next
    // fill.
    const bool done = secret.empty() ? delete_secret(*entry).has_value()
                                     : write_secret(*entry, secret).has_value();
    all_stored = all_stored && done;
  }
  return all_stored;
}

void fill_account_secrets(AccountConfig& config) {
  for (const SecretField field : kSecretFields) {
    const auto entry = entry_of(config.id, field);
    if (!entry) continue;
    auto secret = read_secret(*entry);
    // The outer check covers a failed read and the inner one a missing entry; both leave the field
    // as it was.
    if (secret && *secret) set_secret(config, field, std::move(**secret));
  }
}

// Results are dropped, so a missing entry or a failed delete goes unnoticed.
void delete_account_secrets(std::string_view account_id) {
  for (const SecretField field : kSecretFields) {
    if (const auto entry = entry_of(account_id, field)) (void)delete_secret(*entry);
  }
}

// True as soon as one field is non-empty; loading uses it to find rows that still carry secrets.
bool has_secrets(const AccountConfig& config) {
  for (const SecretField field : kSecretFields) {
    if (!secret_of(config, field).empty()) return true;
  }
  return false;
}

}  // namespace tervalo
