#pragma once
// The three secrets of an IMAP account (password, OAuth 2 token, PKCS #12 password) live in the
// keyring, one entry per account and field, never in the account store's rows. Failures are
// not reported beyond the boolean: the store is best effort.
#include <string_view>

#include "records/account_config.hpp"

namespace tervalo {

// Writes each secret that is set and not empty, deletes the entries of the others. True when
// every write and delete succeeded.
bool store_account_secrets(const AccountConfig& config);
// Takes into the record each secret that the keyring holds for it; a failed read counts as no
// entry and leaves the field as it is.
void fill_account_secrets(AccountConfig& config);
void delete_account_secrets(std::string_view account_id);

// Whether the record carries any secret that is not empty.
bool has_secrets(const AccountConfig& config);

}  // namespace tervalo
