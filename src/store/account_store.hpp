#pragma once
// The IMAP/SMTP accounts across restarts: accounts.db in cache_dir(), one row per account with
// its record as text (secrets emptied; they live in the keyring). The store is opened per use
// and is best effort: every failure is swallowed and the program goes on without it.
#include <SQLiteCpp/Database.h>

#include <optional>
#include <string_view>
#include <vector>

#include "records/account_config.hpp"

namespace tervalo {

// One open connection to accounts.db; closed when destroyed.
class AccountStore {
 public:
  explicit AccountStore(SQLite::Database database) : database_(std::move(database)) {}
  SQLite::Database& database() { return database_; }

 private:
  SQLite::Database database_;
};

// Creates cache_dir() and the file and table when missing; nothing when the folder or file
// cannot be created or opened.
std::optional<AccountStore> open_accounts_db();

// Inserts or replaces the account's row and sets or deletes its secret entries.
void save_account_config(AccountStore& store, const AccountConfig& config);
// Deletes the account's row and its secret entries.
void delete_account_config(AccountStore& store, std::string_view account_id);
// Every row that reads as a record, in row order, with its secrets taken from the keyring. A
// row that still holds secrets has them moved into the keyring and is rewritten without them.
std::vector<AccountConfig> load_account_configs(AccountStore& store);

}  // namespace tervalo
