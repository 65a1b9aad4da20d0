/*
 * Tests the IMAP account commands through a command runner, with a live keyring peer and an
 * account store under a temporary XDG_DATA_HOME. Each test compares three views of an account: the
 * command answers, the in-memory account map read directly through entry, and the stored rows read
 * with SQLite or through load_account_configs. SetUp builds the runner only after XDG_DATA_HOME
 * points at the test's folder, so every store the runner opens lives there. Parameterised suites
 * cover server or user changes made without a password, and account ids that must not reach any
 * file.
 */
#include "commands/imap/account_commands.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "json/json_parse.hpp"
#include "json/json_write.hpp"
#include "peers/keyring_peer.hpp"
#include "platform/credential_store.hpp"
#include "platform/random_uuid.hpp"
#include "store/account_store.hpp"
#include "store/cache_dir.hpp"
#include "tests/command_runner.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

class AccountCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& peer = test::KeyringPeer::shared();
    // Without the keyring's bus every secret check would fail for a reason unrelated to the
    // commands, so the test stops here and shows the peer's own failure text.
    ASSERT_FALSE(peer.bus_address().empty()) << peer.start_failure();
    // The final argument 1 overwrites any inherited value; this must come before runner_.emplace
    // so the store and cache folder resolve inside data_.
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    runner_.emplace();
  }

  std::string invoke(std::string_view name, std::string_view args) {
    return runner_->invoke(name, args);
  }
  std::string add(std::string_view config) { return runner_->add_account(config); }

  // The account's record in the map, secrets included (no command runs meanwhile).
  const AccountConfig* entry(const std::string& id) {
    // unshared reaches the map without taking its lock, which the test relies on only between
    // commands.
    auto& accounts = runner_->state().account_map->unshared();
    auto found = accounts.find(id);
    return found == accounts.end() ? nullptr : &found->second.config;
  }

  static std::vector<std::string> rows() {
    // Opening the file directly shows exactly the JSON that was written, with no loader filling
    // anything back in.
    SQLite::Database database((cache_dir() / "accounts.db").string());
    SQLite::Statement select(database, "SELECT config_json FROM accounts");
    std::vector<std::string> texts;
    while (select.executeStep()) texts.push_back(select.getColumn(0).getString());
    return texts;
  }

  static std::optional<std::string> stored_password(const std::string& id) {
    auto store = open_accounts_db();
    if (!store) return std::nullopt;
    // The row itself holds no password (see the first test), so a match here shows the loader
    // found the secret outside the row.
    for (const AccountConfig& config : load_account_configs(*store)) {
      if (config.id == id) return config.password;
    }
    return std::nullopt;
  }

  testing::TempDir data_;
  std::optional<testing::CommandRunner> runner_;  // made once the test's folders are set
};

// Every field is filled, with two distinct secrets so tests can search rows and listings for
// either one.
constexpr const char* kWork =
    R"({"name":"Work","email":"me@example.org","imap_host":"imap.example.org","imap_port":993,)"
    R"("smtp_host":"smtp.example.org","smtp_port":587,"username":"me","password":"s3cret-pw",)"
    R"("smime_p12_path":"/home/me/me.p12","smime_p12_password":"p12-pw","account_type":"standard"})";

TEST_F(AccountCommands, AddedAccountsAreListedWithoutSecretsAndStoredWithout) {
  const std::string id = add(kWork);
  EXPECT_TRUE(is_uuid_v4_text(id)) << id;
  // The listing sorts keys, shows absent fields as null and defaults both TLS flags to true. It
  // empties password to "" and smime_p12_password to null, but keeps the certificate path.
  EXPECT_EQ(
      invoke("imap_list_accounts", "{}"),
      R"([{"account_type":"standard","caldav_url":null,"carddav_url":null,"email":"me@example.org","id":")" +
          id +
          R"(","imap_host":"imap.example.org","imap_port":993,"imap_tls":true,"name":"Work",)"
          R"("oauth2_token":null,"password":"","smime_p12_password":null,"smime_p12_path":"/home/me/me.p12",)"
          R"("smtp_host":"smtp.example.org","smtp_port":587,"smtp_tls":true,"tarnel_url":null,"username":"me"}])");
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].find("s3cret-pw"), std::string::npos);
  EXPECT_EQ(rows()[0].find("p12-pw"), std::string::npos);
  // The map still holds the real password for the account's own use.
  ASSERT_NE(entry(id), nullptr);
  EXPECT_EQ(entry(id)->password, "s3cret-pw");
  EXPECT_EQ(stored_password(id), "s3cret-pw");
}

TEST_F(AccountCommands, EqualConfigsMakeDistinctAccountsAndAnEmptyConfigIsEnough) {
  // An empty config is accepted, and each add draws a fresh id, so identical configs never
  // collide.
  const std::string first = add("{}");
  const std::string second = add("{}");
  EXPECT_NE(first, second);
  ASSERT_NE(entry(first), nullptr);
  EXPECT_EQ(entry(first)->name, "");
  EXPECT_EQ(entry(first)->imap_tls, true);
  EXPECT_FALSE(entry(first)->imap_port.has_value());
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_EQ(invoke("imap_list_accounts", "{}").find("s3cret"), std::string::npos);
}

TEST_F(AccountCommands, APortBeyondSixteenBitsIsRefusedAndNothingIsAdded) {
  // 70000 exceeds 65535. The map and the store both stay empty, so the port is checked before
  // anything is saved.
  EXPECT_EQ(invoke("imap_add_account", R"({"config":{"name":"x","imap_port":70000}})"),
            "error: invalid imap_port: 70000 is not a port number (0 to 65535)");
  EXPECT_EQ(invoke("imap_list_accounts", "{}"), "[]");
  EXPECT_TRUE(rows().empty());
}

// The listed record as the page sends it back, secrets empty, with the fields of `changes` (a
// JSON object) put in.
std::string listed_work_record(std::string_view changes = "{}") {
  // The "id" inside the record belongs to no account; a later check shows no entry appears under
  // it, so the command's accountId alone picks the account.
  auto record = json::parse(
      R"({"id":"someone-else","name":"Work","email":"me@example.org","imap_host":"imap.example.org",)"
      R"("imap_port":993,"smtp_host":"smtp.example.org","smtp_port":587,"username":"me",)"
      R"("password":"","smime_p12_path":"/home/me/me.p12","smime_p12_password":null,)"
      R"("account_type":"standard"})");
  auto changed = json::parse(changes);
  EXPECT_TRUE(record && changed) << changes;
  // insert_or_assign lets each change override an existing field or add a new one.
  for (auto& [key, value] : changed->as_object()) record->as_object().insert_or_assign(key, value);
  return json::write(*record);
}

TEST_F(AccountCommands, UpdatingKeepsSecretsLeftEmptyAndReplacesOthers) {
  const std::string id = add(kWork);
  // The record carries the empty password and null certificate password as listed; both must keep
  // their stored values.
  EXPECT_EQ(invoke("imap_update_account", R"({"accountId":")" + id + R"(","config":)" +
                                              listed_work_record(R"({"name":"Renamed"})") + "}"),
            "null");
  ASSERT_NE(entry(id), nullptr);
  EXPECT_EQ(entry(id)->name, "Renamed");
  EXPECT_EQ(entry(id)->password, "s3cret-pw");
  EXPECT_EQ(entry(id)->smime_p12_password, "p12-pw");
  EXPECT_EQ(stored_password(id), "s3cret-pw");
  EXPECT_NE(invoke("imap_list_accounts", "{}").find(R"("name":"Renamed")"), std::string::npos);
  EXPECT_EQ(entry("someone-else"), nullptr);

  // Another server with its own password: the new password goes with it.
  EXPECT_EQ(invoke("imap_update_account",
                   R"({"accountId":")" + id +
                       R"(","config":{"imap_host":"new.example.org","password":"changed"}})"),
            "null");
  // Changing the host while also giving a password is allowed, and the new password replaces the
  // stored one.
  EXPECT_EQ(entry(id)->imap_host, "new.example.org");
  EXPECT_EQ(entry(id)->password, "changed");
  EXPECT_EQ(stored_password(id), "changed");
  EXPECT_EQ(entry(id)->smime_p12_password, "p12-pw") << "the certificate's password is local";
}

class UpdatingTheServersOrUser : public AccountCommands,
                                 public ::testing::WithParamInterface<const char*> {};

// A stored password is kept only for the servers and user it was given for: page script must
// not be able to send it to a server of its choosing.
TEST_P(UpdatingTheServersOrUser, WithoutAPasswordIsRefusedAndChangesNothing) {
  const std::string id = add(kWork);
  // A copy is taken before the call so the whole record can be compared afterwards.
  const AccountConfig before = *entry(id);
  EXPECT_EQ(invoke("imap_update_account", R"({"accountId":")" + id + R"(","config":)" +
                                              listed_work_record(GetParam()) + "}"),
            "error: password required: the server or user name changed");
  // The record is compared whole: a refused update must leave even the unrelated fields untouched.
  EXPECT_EQ(*entry(id), before);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_NE(rows()[0].find(R"("imap_host":"imap.example.org")"), std::string::npos);
  EXPECT_NE(rows()[0].find(R"("smtp_host":"smtp.example.org")"), std::string::npos);
  EXPECT_EQ(stored_password(id), "s3cret-pw");
}

// Each value changes exactly one of the five fields a password is tied to: both hosts, both ports
// and the user name.
INSTANTIATE_TEST_SUITE_P(Changes, UpdatingTheServersOrUser,
                         ::testing::Values(R"({"imap_host":"evil.example.net"})",
                                           R"({"imap_port":143})",
                                           R"({"smtp_host":"evil.example.net"})",
                                           R"({"smtp_port":25})", R"({"username":"someone"})"));

TEST_F(AccountCommands, UpdatingAnUnknownAccountWritesNothing) {
  EXPECT_EQ(invoke("imap_update_account", R"({"accountId":"nope","config":{"name":"x"}})"),
            "error: account not found");
  // An update to an unknown id must not create the account in memory or in the store.
  EXPECT_TRUE(runner_->state().account_map->unshared().empty());
  auto store = open_accounts_db();
  ASSERT_TRUE(store.has_value());
  EXPECT_TRUE(load_account_configs(*store).empty());
}

TEST_F(AccountCommands, RemovingDeletesRowSecretsAndCacheFileButNotItsCompanions) {
  const std::string id = add(kWork);
  std::ofstream(message_cache_file(id)) << "cache";
  // The "-wal" file stands for the database companion that removal must leave in place.
  std::ofstream(message_cache_file(id).string() + "-wal") << "wal";
  EXPECT_EQ(invoke("imap_remove_account", R"({"accountId":")" + id + R"("})"), "null");
  EXPECT_EQ(invoke("imap_list_accounts", "{}"), "[]");
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(std::filesystem::exists(message_cache_file(id)));
  EXPECT_TRUE(std::filesystem::exists(message_cache_file(id).string() + "-wal"));
  auto password_entry = credential_entry(id + ":password", CredentialScope::account);
  ASSERT_TRUE(password_entry.has_value());
  // value_or("?") turns a failed read into "?", so only a read that succeeded and found no secret
  // equals nullopt.
  EXPECT_EQ(read_secret(*password_entry).value_or("?"), std::nullopt);

  // Removing it again, or an account whose cache file never existed, is answered as usual.
  EXPECT_EQ(invoke("imap_remove_account", R"({"accountId":")" + id + R"("})"),
            "error: account not found");
  const std::string other = add("{}");
  EXPECT_EQ(invoke("imap_remove_account", R"({"accountId":")" + other + R"("})"), "null");
}

struct ForeignId {
  const char* id;
  const char* file;  // relative to the cache folder
};

class RemovingForeignIds : public AccountCommands,
                           public ::testing::WithParamInterface<ForeignId> {};

// The cache file's name comes from the id: ids that are no account must not reach any file,
// least of all the account store or a file outside the cache folder.
TEST_P(RemovingForeignIds, TouchesNoFile) {
  const std::string id = add(kWork);
  // For "accounts" the victim is the account store itself, which already exists and is not
  // overwritten; the other cases climb out of the cache folder.
  const auto victim = cache_dir() / GetParam().file;
  std::filesystem::create_directories(victim.parent_path());
  if (!std::filesystem::exists(victim)) std::ofstream(victim) << "keep me";
  EXPECT_EQ(
      invoke("imap_remove_account", std::string(R"({"accountId":")") + GetParam().id + R"("})"),
      "error: account not found");
  EXPECT_TRUE(std::filesystem::exists(victim));
  // The real account's row and map entry survive each refused removal.
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_NE(entry(id), nullptr);
}

// These ids would map onto the store's own file, a sibling of the cache folder, and a path
// climbing toward the root.
INSTANTIATE_TEST_SUITE_P(Cases, RemovingForeignIds,
                         ::testing::Values(ForeignId{"accounts", "accounts.db"},
                                           ForeignId{"../x", "../x.db"},
                                           ForeignId{"/tmp/../etc", "../../../../etc.db"}));

// A store that cannot be opened does not stop the commands: accounts live in memory.
TEST_F(AccountCommands, WithoutAStoreAccountsStillWorkInMemory) {
  testing::TempDir elsewhere;
  // A plain file where the program's data folder belongs makes every attempt to open the store
  // fail.
  std::ofstream(elsewhere.path() / "tervalo") << "a file where the folder should be";
  setenv("XDG_DATA_HOME", elsewhere.path().c_str(), 1);
  const std::string id = add(kWork);
  EXPECT_TRUE(is_uuid_v4_text(id));
  EXPECT_EQ(invoke("imap_update_account",
                   R"({"accountId":")" + id + R"(","config":{"name":"Home","password":"pw"}})"),
            "null");
  EXPECT_NE(invoke("imap_list_accounts", "{}").find(R"("name":"Home")"), std::string::npos);
  EXPECT_EQ(invoke("imap_remove_account", R"({"accountId":")" + id + R"("})"), "null");
  EXPECT_EQ(invoke("imap_list_accounts", "{}"), "[]");
}

// Missing or mistyped keys are refused before the command runs, with the bridge's own message
// format.
TEST_F(AccountCommands, ArgumentsAreCheckedByTheBridge) {
  EXPECT_EQ(invoke("imap_add_account", "{}"),
            "error: invalid args `config` for command `imap_add_account`: command imap_add_account "
            "missing "
            "required key config");
  EXPECT_EQ(invoke("imap_remove_account", R"({"accountId":5})"),
            "error: invalid args `accountId` for command `imap_remove_account`: invalid type: "
            "integer `5`, "
            "expected a string");
}

}  // namespace
}  // namespace tervalo
