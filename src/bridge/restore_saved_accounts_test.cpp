/*
 * Tests the restore through make_bridge_state, which runs it on a fresh map in a private data
 * folder. One test seeds the account store with two good rows and a malformed one; the other
 * starts with no store. Both then read the application log.
 */
#include "bridge/restore_saved_accounts.hpp"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "bridge/startup.hpp"
#include "peers/keyring_peer.hpp"
#include "platform/app_log.hpp"
#include "runtime/runtime.hpp"
#include "store/account_store.hpp"
#include "tests/private_data_folder.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

AccountConfig account(std::string id, std::string name, std::string email) {
  AccountConfig config;
  config.id = std::move(id);
  config.name = std::move(name);
  config.email = std::move(email);
  config.username = "me";
  // Gives each account its own password, so the test can check that it was restored and never
  // written to the log.
  config.password = "pw-" + config.id;
  return config;
}

// The application log opens once per process, so each test here owns its process's log (ctest
// runs every test in a process of its own).
class RestoreSavedAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& peer = test::KeyringPeer::shared();
    ASSERT_FALSE(peer.bus_address().empty()) << peer.start_failure();
  }

  std::string log() const { return testing::read_file(log_file_path().value()); }

  testing::PrivateDataFolder folder_;
  Runtime runtime_{1, 1};
};

TEST_F(RestoreSavedAccounts, RegistersEveryReadableRowAndLogsItInRowOrder) {
  {
    auto store = open_accounts_db();
    ASSERT_TRUE(store.has_value());
    save_account_config(*store,
                        account("11111111-1111-4111-8111-111111111111", "Work", "me@example.org"));
    // This row's JSON id is a number, and it is written straight into the table between the two
    // good rows. The test expects it to be left out while the rows around it still load.
    SQLite::Statement broken(store->database(),
                             "INSERT INTO accounts (id, config_json) VALUES ('x', '{\"id\":1}')");
    broken.exec();
    save_account_config(*store, account("22222222-2222-4222-8222-222222222222", "", ""));
  }
  write_log_line("SYSTEM", "tervalo-all Desktop starting");

  const BridgeState state = make_bridge_state(runtime_);

  const AccountMap& accounts = state.account_map->unshared();
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts.at("11111111-1111-4111-8111-111111111111").config.password,
            "pw-11111111-1111-4111-8111-111111111111");
  EXPECT_NE(accounts.at("22222222-2222-4222-8222-222222222222").mail_backend, nullptr);
  const std::string text = log();
  const auto loaded = text.find("] [BRIDGE] Loaded 2 saved accounts\n");
  const auto work = text.find("] [BRIDGE]   Restoring: Work (me@example.org)\n");
  // The account with an empty name and email still gets its line, with the parentheses left empty.
  const auto unnamed = text.find("] [BRIDGE]   Restoring:  ()\n");
  ASSERT_NE(loaded, std::string::npos) << text;
  ASSERT_NE(work, std::string::npos) << text;
  ASSERT_NE(unnamed, std::string::npos) << text;
  EXPECT_LT(loaded, work);
  EXPECT_LT(work, unnamed);
  // No password, of either account, may reach the log.
  EXPECT_EQ(text.find("pw-"), std::string::npos);
}

TEST_F(RestoreSavedAccounts, FirstStartCreatesTheStoreAndLogsNothing) {
  write_log_line("SYSTEM", "tervalo-all Desktop starting");
  const BridgeState state = make_bridge_state(runtime_);
  EXPECT_TRUE(state.account_map->unshared().empty());
  // A first start creates the store file itself, even though there are no accounts to load.
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "tervalo" / "imap-cache" / "accounts.db"));
  EXPECT_EQ(log().find("Loaded"), std::string::npos);
}

}  // namespace
}  // namespace tervalo
