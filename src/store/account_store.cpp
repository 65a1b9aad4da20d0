#include "store/account_store.hpp"

#include <SQLiteCpp/Statement.h>

#include "store/account_secrets.hpp"
#include "store/cache_dir.hpp"
#include "store/owner_only_database.hpp"

namespace tervalo {
namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS accounts (\n"
    "                id TEXT PRIMARY KEY,\n"
    "                config_json TEXT NOT NULL\n"
    "            );";
constexpr const char* kSaveRow =
    "INSERT OR REPLACE INTO accounts (id, config_json) VALUES (?1, ?2)";
constexpr const char* kDeleteRow = "DELETE FROM accounts WHERE id = ?1";
constexpr const char* kLoadRows = "SELECT config_json FROM accounts";

// Another run of the program may hold the file for a moment.
constexpr int kBusyTimeoutMs = 5000;

void write_row(AccountStore& store, const AccountConfig& config) {
  try {
    SQLite::Statement save(store.database(), kSaveRow);
    save.bind(1, config.id);
    save.bind(2, write_account_config(without_secrets(config)));
    save.exec();
  } catch (const SQLite::Exception&) {
    // Best effort: the account lives on in memory until the program ends.
  }
}

// Rows written before secrets moved to the keyring: move them now. The row loses its secrets
// only once the keyring holds every one of them, so a keyring failure cannot lose a password.
void move_row_secrets_to_keyring(AccountStore& store, const AccountConfig& config) {
  if (store_account_secrets(config)) write_row(store, config);
}

}  // namespace

std::optional<AccountStore> open_accounts_db() {
  std::optional<AccountStore> store;
  try {
    auto database = open_owner_only_database(cache_dir() / "accounts.db", kBusyTimeoutMs);
    if (!database) return std::nullopt;
    store.emplace(std::move(*database));
  } catch (const SQLite::Exception&) {
    return std::nullopt;
  }
  try {
    store->database().exec(kCreateTable);
  } catch (const SQLite::Exception&) {
    // The later statements fail as well and are ignored like this one.
  }
  return store;
}

void save_account_config(AccountStore& store, const AccountConfig& config) {
  write_row(store, config);
  (void)store_account_secrets(config);
}

void delete_account_config(AccountStore& store, std::string_view account_id) {
  try {
    SQLite::Statement remove(store.database(), kDeleteRow);
    remove.bind(1, std::string(account_id));
    remove.exec();
  } catch (const SQLite::Exception&) {
    // Best effort, like every other store failure.
  }
  delete_account_secrets(account_id);
}

std::vector<AccountConfig> load_account_configs(AccountStore& store) {
  std::vector<AccountConfig> configs;
  std::vector<std::size_t> rows_with_secrets;
  try {
    SQLite::Statement load(store.database(), kLoadRows);
    while (load.executeStep()) {
      const SQLite::Column column = load.getColumn(0);
      if (!column.isText()) continue;
      auto config = read_account_config(column.getString());
      if (!config) continue;  // stays in the table and is met again at the next start
      if (has_secrets(*config)) rows_with_secrets.push_back(configs.size());
      configs.push_back(std::move(*config));
    }
  } catch (const SQLite::Exception&) {
    // A failed step ends the reading; the records read so far stand.
  }
  for (AccountConfig& config : configs) fill_account_secrets(config);
  for (const std::size_t index : rows_with_secrets)
    move_row_secrets_to_keyring(store, configs[index]);
  return configs;
}

}  // namespace tervalo
