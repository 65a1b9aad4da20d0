// End to end through the command-line invoker: every run is a fresh process of the program's
// own dispatcher, with the account store and the keyring as the program uses them.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "json/json_parse.hpp"
#include "peers/keyring_peer.hpp"
#include "peers/run_process.hpp"
#include "platform/app_log.hpp"
#include "platform/random_uuid.hpp"
#include "tests/private_data_folder.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

// The invoker is built into the build folder's root; this test binary sits in its src folder.
std::filesystem::path invoker() {
  // Reads this binary's path through /proc/self/exe and goes up two folders, from src to the build
  // root.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
         "tervalo-invoke";
}

class AccountsAcrossRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the built invoker the end-to-end tests cannot run, so they fail early and name the
    // path they looked for.
    ASSERT_TRUE(std::filesystem::exists(invoker())) << invoker();
    const auto& peer = test::KeyringPeer::shared();
    ASSERT_FALSE(peer.bus_address().empty()) << peer.start_failure();
  }

  // Each call starts a new process. A nonzero exit fails the test, but the output is still
  // returned so later checks can show it.
  static std::string run(const std::string& command, const std::string& args = "{}") {
    const auto result = test::run_process({invoker().string(), command, args});
    EXPECT_EQ(result.exit_code, 0) << command << ": " << result.output;
    return result.output;
  }

  // The invoker's own log, beside where the program keeps its log.
  std::string log() const {
    return testing::read_file(folder_.path() / "tervalo" / kInvokerLogFileName);
  }

  testing::PrivateDataFolder folder_;
};

TEST_F(AccountsAcrossRuns, AnAddedAccountIsRestoredByTheNextRunWithoutItsSecretLeaking) {
  const std::string added = run(
      "imap_add_account",
      R"({"config":{"name":"Work","email":"me@example.org","imap_host":"imap.example.org","imap_port":993,)"
      R"("username":"me","password":"s3cret-pw","account_type":"standard"}})");
  auto answer = json::parse(added);
  ASSERT_TRUE(answer.has_value()) << added;
  // The add answer must be an object with exactly one key, id.
  ASSERT_TRUE(answer->is_object() && answer->as_object().size() == 1 &&
              answer->find("id") != nullptr)
      << added;
  const std::string id = answer->find("id")->as_string();
  EXPECT_TRUE(is_uuid_v4_text(id)) << id;

  const std::string listed = run("imap_list_accounts");
  EXPECT_NE(listed.find(R"("id":")" + id + "\""), std::string::npos) << listed;
  EXPECT_NE(listed.find(R"("name":"Work")"), std::string::npos) << listed;
  EXPECT_NE(listed.find(R"("password":"")"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("s3cret-pw"), std::string::npos) << listed;

  // The log shows a later run loading the account from the store at start-up, so the account
  // outlived its process. The password must appear in no log line.
  const std::string text = log();
  EXPECT_NE(text.find("] [BRIDGE] Loaded 1 saved accounts\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] [BRIDGE]   Restoring: Work (me@example.org)\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("s3cret-pw"), std::string::npos);

  // The row is read straight from the file under imap-cache, so the check sees exactly what was
  // stored.
  SQLite::Database database((folder_.path() / "tervalo/imap-cache/accounts.db").string());
  SQLite::Statement rows(database, "SELECT config_json FROM accounts");
  ASSERT_TRUE(rows.executeStep());
  EXPECT_EQ(rows.getColumn(0).getString().find("s3cret-pw"), std::string::npos);
  EXPECT_FALSE(rows.executeStep());

  // The secret is in the keyring, and still out of the page's reach.
  const auto keyring = test::run_process({"secret-tool", "lookup", "service", "tervalo-desktop",
                                          "username", id + ":password", "scope", "account"});
  EXPECT_EQ(keyring.output, "s3cret-pw");
  // get_credential answers an empty string for this key even though the keyring holds the secret.
  EXPECT_EQ(run("get_credential", R"({"key":")" + id + R"(:password"})"), "\"\"\n");

  EXPECT_EQ(run("imap_remove_account", R"({"accountId":")" + id + R"("})"), "null\n");
  EXPECT_EQ(run("imap_list_accounts"), "[]\n");
}

// A command run from the command line while the program runs must not empty the program's log.
TEST_F(AccountsAcrossRuns, TheInvokerWritesALogOfItsOwnBesideTheProgramsLog) {
  const auto program_log = folder_.path() / "tervalo" / kProgramLogFileName;
  std::filesystem::create_directories(program_log.parent_path());
  std::filesystem::permissions(program_log.parent_path(), std::filesystem::perms::owner_all);
  std::ofstream(program_log) << "[10:00:00.000] [SYSTEM] tervalo-all Desktop starting\n";

  run("imap_add_account", R"({"config":{"name":"Work","email":"me@example.org"}})");
  run("imap_list_accounts");

  // The program's log is byte for byte unchanged after two invoker runs.
  EXPECT_EQ(testing::read_file(program_log),
            "[10:00:00.000] [SYSTEM] tervalo-all Desktop starting\n");
  EXPECT_NE(log().find("] [BRIDGE] Loaded 1 saved accounts\n"), std::string::npos) << log();
}

TEST_F(AccountsAcrossRuns, ThePagesRememberedPasswordIsAnEntryOfTheDesktopKeyring) {
  EXPECT_EQ(run("store_credential", R"({"key":"tervalo-password","value":"groupware pw"})"),
            "true\n");
  const auto lookup = test::run_process(
      {"secret-tool", "lookup", "service", "tervalo-desktop", "username", "tervalo-password"});
  EXPECT_EQ(lookup.output, "groupware pw");
  EXPECT_EQ(run("get_credential", R"({"key":"tervalo-password"})"), "\"groupware pw\"\n");
  EXPECT_EQ(run("delete_credential", R"({"key":"tervalo-password"})"), "true\n");
  // A deleted key reads back as an empty string, not an error.
  EXPECT_EQ(run("get_credential", R"({"key":"tervalo-password"})"), "\"\"\n");
}

}  // namespace
}  // namespace tervalo
