/*
 * Tests the account store against a keyring peer on a test bus, with XDG_DATA_HOME pointed at a
 * temporary folder so that cache_dir() lies under it. The helpers open their own connection to
 * accounts.db to read and insert rows, and read keyring entries under the same "<id>:<field>" keys
 * the store uses. The cases cover creating the store, keeping secrets out of rows, replacing a
 * row, skipping rows that do not read, moving secrets out of old rows, deleting, and a file or
 * folder that gets in the way.
 */
#include "store/account_store.hpp"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "peers/keyring_peer.hpp"
#include "platform/credential_store.hpp"
#include "store/cache_dir.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

// The id goes into every keyring key, as in "<kId>:password".
constexpr const char* kId = "4b7c2f0e-9a61-4d3b-8c55-0f1e2d3c4b5a";

// All three secrets are set and non-empty, so one save writes three keyring entries.
AccountConfig account(std::string id = kId) {
  AccountConfig config;
  config.id = std::move(id);
  config.name = "Work";
  config.email = "me@example.org";
  config.imap_host = "imap.example.org";
  config.imap_tls = true;
  config.smtp_tls = true;
  config.username = "me";
  config.password = "imap-pw";
  config.oauth2_token = "oauth";
  config.smime_p12_password = "p12-pw";
  return config;
}

// Gives nothing both when there is no entry and when the read fails.
std::optional<std::string> account_secret(const std::string& id, const std::string& field) {
  auto entry = credential_entry(id + ":" + field, CredentialScope::account);
  if (!entry) return std::nullopt;
  auto secret = read_secret(*entry);
  return secret ? *secret : std::nullopt;
}

class AccountStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& peer = test::KeyringPeer::shared();
    ASSERT_FALSE(peer.bus_address().empty()) << peer.start_failure();
    // Set before any store call; the first test checks that cache_dir() then lies under the
    // temporary folder.
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
  }

  static std::vector<std::string> row_texts() {
    SQLite::Database database((cache_dir() / "accounts.db").string());
    SQLite::Statement rows(database, "SELECT config_json FROM accounts ORDER BY rowid");
    std::vector<std::string> texts;
    while (rows.executeStep()) texts.push_back(rows.getColumn(0).getString());
    return texts;
  }

  // A plain INSERT opened without create: the file and table must already exist, and it writes
  // rows the store itself never would.
  static void insert_row(const std::string& id, const std::string& text) {
    SQLite::Database database((cache_dir() / "accounts.db").string(), SQLite::OPEN_READWRITE);
    SQLite::Statement insert(database, "INSERT INTO accounts (id, config_json) VALUES (?1, ?2)");
    insert.bind(1, id);
    insert.bind(2, text);
    insert.exec();
  }

  testing::TempDir data_;
};

TEST_F(AccountStoreTest, FirstOpenCreatesTheFolderTheFileAndTheTable) {
  EXPECT_EQ(cache_dir(), data_.path() / "tervalo" / "imap-cache");
  auto store = open_accounts_db();
  ASSERT_TRUE(store.has_value());
  EXPECT_TRUE(load_account_configs(*store).empty());
  SQLite::Statement schema(store->database(),
                           "SELECT sql FROM sqlite_master WHERE name = 'accounts'");
  ASSERT_TRUE(schema.executeStep());
  // The expected text is kCreateTable without IF NOT EXISTS and the semicolon, which SQLite drops
  // when it records a table, so the statement's whitespace must match exactly.
  EXPECT_EQ(schema.getColumn(0).getString(),
            "CREATE TABLE accounts (\n                id TEXT PRIMARY KEY,\n                "
            "config_json TEXT NOT "
            "NULL\n            )");
}

TEST_F(AccountStoreTest, RowsHoldNoSecretsAndLoadingTakesThemFromTheKeyring) {
  {
    auto store = open_accounts_db();
    ASSERT_TRUE(store.has_value());
    save_account_config(*store, account());
  }
  EXPECT_EQ(row_texts(),
            std::vector<std::string>{write_account_config(without_secrets(account()))});
  EXPECT_EQ(account_secret(kId, "password"), "imap-pw");
  EXPECT_EQ(account_secret(kId, "oauth2_token"), "oauth");
  EXPECT_EQ(account_secret(kId, "smime_p12_password"), "p12-pw");

  auto store = open_accounts_db();
  ASSERT_TRUE(store.has_value());
  // The loaded record equals the full account, so all three secrets came back from the keyring.
  EXPECT_EQ(load_account_configs(*store), std::vector<AccountConfig>{account()});
}

TEST_F(AccountStoreTest, SavingAgainReplacesTheRowAndDeletesSecretsThatBecameEmpty) {
  auto store = open_accounts_db();
  ASSERT_TRUE(store.has_value());
  save_account_config(*store, account());
  AccountConfig changed = account();
  changed.imap_host = "other.example.org";
  // An unset secret and an empty one both delete their entry.
  changed.smime_p12_password.reset();
  changed.oauth2_token = "";
  save_account_config(*store, changed);

  EXPECT_EQ(row_texts().size(), 1u);
  EXPECT_EQ(account_secret(kId, "smime_p12_password"), std::nullopt);
  EXPECT_EQ(account_secret(kId, "oauth2_token"), std::nullopt);
  AccountConfig expected = changed;
  expected.oauth2_token.reset();  // an empty secret is not kept
  EXPECT_EQ(load_account_configs(*store), std::vector<AccountConfig>{expected});
}

TEST_F(AccountStoreTest, RowsThatDoNotReadAreSkippedAndKept) {
  auto store = open_accounts_db();
  ASSERT_TRUE(store.has_value());
  save_account_config(*store, account("11111111-1111-4111-8111-111111111111"));
  // The two rows in the middle do not read as records: loading skips them but leaves them in
  // place, so four rows remain while two records load.
  insert_row("broken",
             R"({"id":"broken","name":"n","account_type":"standard","email":"e","password":""})");
  insert_row("not-json", "{");
  save_account_config(*store, account("22222222-2222-4222-8222-222222222222"));

  const auto loaded = load_account_configs(*store);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].id, "11111111-1111-4111-8111-111111111111");
  EXPECT_EQ(loaded[1].id, "22222222-2222-4222-8222-222222222222");
  EXPECT_EQ(row_texts().size(), 4u);
}

// Rows written with their secrets inside load with those secrets, which then move to the keyring.
TEST_F(AccountStoreTest, SecretsLeftInARowMoveToTheKeyringWhenLoaded) {
  {
    auto store = open_accounts_db();
    ASSERT_TRUE(store.has_value());
  }
  AccountConfig legacy = account();
  // With one secret unset, the row carries two secrets, and only those two are checked in the
  // keyring.
  legacy.smime_p12_password.reset();
  insert_row(kId, write_account_config(legacy));

  auto store = open_accounts_db();
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(load_account_configs(*store), std::vector<AccountConfig>{legacy});
  // After the first load the row is rewritten without secrets; the second load then finds them in
  // the keyring alone.
  EXPECT_EQ(row_texts(), std::vector<std::string>{write_account_config(without_secrets(legacy))});
  EXPECT_EQ(account_secret(kId, "password"), "imap-pw");
  EXPECT_EQ(account_secret(kId, "oauth2_token"), "oauth");
  EXPECT_EQ(load_account_configs(*store), std::vector<AccountConfig>{legacy});
}

TEST_F(AccountStoreTest, DeletingRemovesTheRowAndTheSecretsAndUnknownIdsAreNoFailure) {
  auto store = open_accounts_db();
  ASSERT_TRUE(store.has_value());
  save_account_config(*store, account());
  delete_account_config(*store, kId);
  // An unknown id deletes no row and makes nothing fail.
  delete_account_config(*store, "no-such-account");
  EXPECT_TRUE(row_texts().empty());
  EXPECT_EQ(account_secret(kId, "password"), std::nullopt);
  EXPECT_EQ(account_secret(kId, "oauth2_token"), std::nullopt);
  EXPECT_TRUE(load_account_configs(*store).empty());
}

TEST_F(AccountStoreTest, AFileThatIsNoDatabaseMeansNoSavedAccounts) {
  std::filesystem::create_directories(cache_dir());
  std::ofstream(cache_dir() / "accounts.db")
      << "this is not an SQLite database, just text that is long enough";
  auto store = open_accounts_db();
  ASSERT_TRUE(store.has_value());  // SQLite reads the file only when a statement runs
  EXPECT_TRUE(load_account_configs(*store).empty());
  // The store's statements fail and are swallowed, so the second load is still empty.
  save_account_config(*store, account());  // fails quietly
  EXPECT_TRUE(load_account_configs(*store).empty());
}

TEST_F(AccountStoreTest, NoStoreWhenTheFolderCannotBeCreated) {
  // A plain file named tervalo blocks the folder, so neither the store nor cache_dir() comes into
  // being.
  std::ofstream(data_.path() / "tervalo") << "a file where the folder should be";
  EXPECT_FALSE(open_accounts_db().has_value());
  EXPECT_FALSE(std::filesystem::exists(cache_dir()));
}

}  // namespace
}  // namespace tervalo
