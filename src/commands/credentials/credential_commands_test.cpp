/*
 * Runs the credential commands against a shared test keyring reached over a session bus. The tests
 * cover round trips of stored text, missing and empty entries, the platform's length limits on
 * keys and secrets, the separation of page and account entries, and what the desktop's secret tool
 * sees. They also cover bytes that are not UTF-8 and a Secret Service that cannot be reached.
 */
#include "commands/credentials/credential_commands.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "peers/keyring_peer.hpp"
#include "peers/run_process.hpp"
#include "platform/credential_store.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

CommandArgs key_args(std::string_view key) {
  CommandArgs args;
  args.set("key", std::string(key));
  return args;
}

CommandArgs store_args(std::string_view key, std::string_view value) {
  CommandArgs args = key_args(key);
  args.set("value", std::string(value));
  return args;
}

class CredentialCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& peer = test::KeyringPeer::shared();
    // Fails the test before any keyring call when the shared peer could not start, and reports
    // why.
    ASSERT_FALSE(peer.bus_address().empty()) << peer.start_failure();
  }

  static CommandResult store(std::string_view key, std::string_view value) {
    return store_credential(store_args(key, value));
  }
  static CommandResult get(std::string_view key) { return get_credential(key_args(key)); }
  static CommandResult remove(std::string_view key) { return delete_credential(key_args(key)); }

  // The answer's value, or the error text prefixed with "error: ".
  static std::string answer(const CommandResult& result) {
    if (!result) return "error: " + result.error();
    if (!result->has_value()) return "null";
    const json::Value& value = **result;
    if (value.is_bool()) return value.as_bool() ? "true" : "false";
    // Quotes without escaping, so embedded quotes and zero bytes stay exactly as they are in the
    // expected texts.
    if (value.is_string()) return "\"" + value.as_string() + "\"";
    return "?";
  }
};

TEST_F(CredentialCommands, StoreThenGetAnswersTheSecretAndASecondStoreReplacesIt) {
  EXPECT_EQ(answer(store("tervalo-password", "first")), "true");
  EXPECT_EQ(answer(get("tervalo-password")), "\"first\"");
  // The second store under the same key replaces the value, and non-ASCII text and quotes come
  // back byte for byte.
  EXPECT_EQ(answer(store("tervalo-password", "sécond 😀 \"quoted\"")), "true");
  EXPECT_EQ(answer(get("tervalo-password")), "\"sécond 😀 \"quoted\"\"");
}

TEST_F(CredentialCommands, MissingEntriesReadAsEmptyAndDeleteAlwaysAnswersTrue) {
  // An absent entry reads as empty text, and deleting it answers true, even when it is deleted
  // twice in a row.
  EXPECT_EQ(answer(get("never-stored")), "\"\"");
  EXPECT_EQ(answer(remove("never-stored")), "true");
  EXPECT_EQ(answer(store("to-delete", "x")), "true");
  EXPECT_EQ(answer(remove("to-delete")), "true");
  EXPECT_EQ(answer(remove("to-delete")), "true");
  EXPECT_EQ(answer(get("to-delete")), "\"\"");
}

TEST_F(CredentialCommands, EmptySecretsEmptyKeysAndZeroBytesRoundTrip) {
  EXPECT_EQ(answer(store("empty", "")), "true");
  EXPECT_EQ(answer(get("empty")), "\"\"");
  EXPECT_EQ(answer(store("", "for the empty key")), "true");
  EXPECT_EQ(answer(get("")), "\"for the empty key\"");
  // The length-taking constructor keeps the zero byte, which a plain C-string constructor would
  // cut off.
  const std::string with_zero("a\0b", 3);
  EXPECT_EQ(answer(store("zero", with_zero)), "true");
  EXPECT_EQ(answer(get("zero")), "\"" + with_zero + "\"");
}

struct LimitCase {
  const char* label;
  std::string key;
  std::string value;
  // Null means the case must store, read back and delete successfully; otherwise this is the error
  // that store is expected to give.
  const char* error;  // nullptr: stored
};

class CredentialLimits : public CredentialCommands,
                         public ::testing::WithParamInterface<LimitCase> {};

// Limits are checked before the keyring is called; a refused key is refused by all three commands.
TEST_P(CredentialLimits, AreCheckedBeforeTheKeyring) {
  const auto& c = GetParam();
  if (c.error == nullptr) {
    EXPECT_EQ(answer(store(c.key, c.value)), "true");
    EXPECT_EQ(answer(get(c.key)), "\"" + c.value + "\"");
    EXPECT_EQ(answer(remove(c.key)), "true");
    return;
  }
  EXPECT_EQ(answer(store(c.key, c.value)), std::string("error: ") + c.error);
  // Only an over-long key makes get and remove fail as well. After a refused secret the key is
  // still usable, and get finds nothing.
  if (c.key.size() > 513) {
    EXPECT_EQ(answer(get(c.key)), std::string("error: ") + c.error);
    EXPECT_EQ(answer(remove(c.key)), std::string("error: ") + c.error);
  } else {
    EXPECT_EQ(answer(get(c.key)), "\"\"");  // nothing was written
  }
}

// The cases below show that the secret limit of 2560 means 1280 UTF-16 units of two bytes each.
const std::string kUserLimit = "Attribute 'user' is longer than platform limit of 513 chars";
const std::string kSecretLimit =
    "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars";

std::string emoji(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "😀";  // two UTF-16 units each
  return text;
}

// Boundaries: 511 'k' plus the two-byte é make 513 bytes, which is allowed, and 512 plus é make
// 514, which is refused. 1280 ASCII characters are 1280 units, and 1281 are refused. 640 emoji are
// 1280 units as surrogate pairs, and one more 'x' makes 1281.
INSTANTIATE_TEST_SUITE_P(
    Cases, CredentialLimits,
    ::testing::Values(
        LimitCase{"key_of_513_bytes", std::string(511, 'k') + "é", "v", nullptr},
        LimitCase{"key_of_514_bytes", std::string(512, 'k') + "é", "v", kUserLimit.c_str()},
        LimitCase{"secret_of_1280_units", "s1", std::string(1280, 'x'), nullptr},
        LimitCase{"secret_of_1281_units", "s2", std::string(1281, 'x'), kSecretLimit.c_str()},
        LimitCase{"surrogate_pairs_at_the_limit", "s3", emoji(640), nullptr},
        LimitCase{"surrogate_pairs_over_the_limit", "s4", emoji(640) + "x", kSecretLimit.c_str()}),
    [](const auto& info) { return std::string(info.param.label); });

// The page's commands never reach an IMAP account's secret, whatever key they name.
TEST_F(CredentialCommands, AccountSecretsAreOutOfThePagesReach) {
  // The account-scope entry is written directly through the store, bypassing the page commands.
  const std::string key = "0b1c2d3e-0000-4000-8000-000000000001:password";
  auto account_entry = credential_entry(key, CredentialScope::account);
  ASSERT_TRUE(account_entry.has_value());
  ASSERT_TRUE(write_secret(*account_entry, "imap-secret").has_value());

  // With the same key, the page commands find nothing, delete nothing of the account's and store a
  // separate page entry.
  EXPECT_EQ(answer(get(key)), "\"\"");
  EXPECT_EQ(answer(remove(key)), "true");
  EXPECT_EQ(answer(store(key, "page value")), "true");
  EXPECT_EQ(answer(get(key)), "\"page value\"");

  auto kept = read_secret(*account_entry);
  ASSERT_TRUE(kept.has_value()) << kept.error();
  EXPECT_EQ(kept->value_or("<none>"), "imap-secret");
}

TEST_F(CredentialCommands, TheDesktopKeyringShowsWhatWasStored) {
  ASSERT_EQ(answer(store("tervalo-password", "remembered pw")), "true");
  // Queries the keyring with the desktop's own tool by its service and username attributes, which
  // shows that the command stores under those attributes.
  const auto lookup = test::run_process(
      {"secret-tool", "lookup", "service", "tervalo-desktop", "username", "tervalo-password"});
  EXPECT_EQ(lookup.exit_code, 0);
  EXPECT_EQ(lookup.output, "remembered pw");
}

// Another program may have stored bytes that are no text under the page's key.
TEST_F(CredentialCommands, ASecretThatIsNoTextIsAnError) {
  testing::TempDir folder;
  const auto bytes = folder.path() / "bytes";
  // 0xff and 0xfe can never appear in UTF-8, so the stored secret is not text.
  std::ofstream(bytes, std::ios::binary) << "\xff\xfe not text";
  // Uses the same schema and attributes as the page scope, scope included, so that get_credential
  // finds this foreign entry.
  const auto stored = test::run_process({"secret-tool", "store", "--label", "foreign", "xdg:schema",
                                         "com.quenmor-software.tervalo-all.Credential", "service",
                                         "tervalo-desktop", "username", "foreign", "scope", "page"},
                                        bytes.string());
  ASSERT_EQ(stored.exit_code, 0);
  // Reading the entry fails, yet deleting it still succeeds.
  EXPECT_EQ(answer(get("foreign")), "error: Data is not UTF-8 encoded");
  EXPECT_EQ(answer(remove("foreign")), "true");
}

// Without a reachable Secret Service the commands answer an error and nothing stops. Runs in a
// fresh process so that no earlier connection to the test keyring is reused.
TEST(CredentialCommandsDeathTest, UnreachableSecretServiceIsAnErrorText) {
  // The threadsafe style re-executes the test binary, so the child has no earlier connection to
  // the test keyring.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child points the session bus at a missing socket, drops DISPLAY, runs two commands and
  // prints both error texts before exiting 0. The check therefore requires errors returned as text
  // rather than a crash.
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tervalo-bus", 1);
        unsetenv("DISPLAY");
        const auto stored = store_credential(store_args("k", "v"));
        const auto read = get_credential(key_args("k"));
        std::fprintf(stderr, "%s|%s\n", stored ? "stored" : stored.error().c_str(),
                     read ? "read" : read.error().c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "Couldn't access platform secure storage: .*\\|Couldn't access platform secure storage: ");
}

}  // namespace
}  // namespace tervalo
