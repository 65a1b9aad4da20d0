// The mail commands against a scripted server, for what no real server does on request: a
// server that stops answering, and a check that page input which is no IMAP syntax never
// reaches a server at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/register_bridge_account.hpp"
#include "peers/keyring_peer.hpp"
#include "peers/scripted_imap_server.hpp"
#include "peers/test_certificates.hpp"
#include "tests/command_runner.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

using namespace std::chrono_literals;
using test::ScriptStep;

// Short enough for a test; the program's own are 30 s and 120 s. Under the sanitizers on a loaded
// machine a prompt answer or a TLS handshake can take longer than half a second, so the wait for
// an answer gets a second and only the case that stalls the handshake shortens the connect limit.
constexpr imap::Limits kShortLimits{20s, 1000ms};
constexpr imap::Limits kShortConnectLimits{500ms, 500ms};
constexpr const char* kAccount = "scripted";

const ScriptStep kLogin = {"LOGIN", "$tag OK Logged in\r\n"};
const ScriptStep kSelect = {
    "SELECT", "* 1 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n$tag OK [READ-WRITE] selected\r\n"};

class MailCommandsScripted : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& keyring = test::KeyringPeer::shared();
    ASSERT_FALSE(keyring.bus_address().empty()) << keyring.start_failure();
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    setenv("SSL_CERT_FILE", test::test_certificates().trust.c_str(), 1);
    runner_.emplace();
  }

  static test::ScriptedServerOptions tls() {
    return {test::test_certificates().localhost, test::test_certificates().localhost_key};
  }

  // Registers the account of the scripted server as start-up does (no sync pass, so every line
  // the server receives comes from a command), with its time limits shortened.
  void add_account_of(const test::ScriptedImapServer& server,
                      const imap::Limits& limits = kShortLimits) {
    AccountConfig config;
    config.id = kAccount;
    config.imap_host = "localhost";
    config.imap_port = server.port();
    config.username = "user";
    config.password = "password";
    auto& accounts = runner_->state().account_map->unshared();
    register_bridge_account(accounts, std::move(config), runner_->runtime());
    auto* adapter = dynamic_cast<ImapAdapter*>(accounts.at(kAccount).mail_backend.get());
    ASSERT_NE(adapter, nullptr);
    adapter->imap_limits = limits;
  }

  static bool wait_for_line(const test::ScriptedImapServer& server, std::string_view text) {
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline;) {
      for (const auto& line : server.received()) {
        if (line.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  static std::string with_account(std::string_view rest) {
    return std::string(R"({"accountId":")") + kAccount + '"' + (rest.empty() ? "" : ",") +
           std::string(rest) + "}";
  }

  testing::TempDir data_;
  std::optional<testing::CommandRunner> runner_;  // made once the test's folders are set
};

struct CommandAnswer {
  const char* name;
  const char* command;
  const char* args;  // after the account id
  const char* answer;
  friend void PrintTo(const CommandAnswer& answer, std::ostream* out) { *out << answer.name; }
};

std::string case_name(const ::testing::TestParamInfo<CommandAnswer>& info) {
  return info.param.name;
}

class PageInputOutsideImapSyntax : public MailCommandsScripted,
                                   public ::testing::WithParamInterface<CommandAnswer> {};

TEST_P(PageInputOutsideImapSyntax, IsRefusedBeforeConnecting) {
  test::ScriptedImapServer server(tls(), {kLogin, kSelect});
  add_account_of(server);
  EXPECT_EQ(runner_->invoke(GetParam().command, with_account(GetParam().args)), GetParam().answer);
  EXPECT_TRUE(server.received().empty()) << server.received().front();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageInputOutsideImapSyntax,
    ::testing::Values(
        CommandAnswer{"uid_with_a_search_key", "imap_get_message",
                      R"("mailbox":"INBOX","uid":"1 OR ALL")", "error: invalid uid: 1 OR ALL"},
        CommandAnswer{"uid_range", "imap_get_message", R"("mailbox":"INBOX","uid":"1:*")",
                      "error: invalid uid: 1:*"},
        CommandAnswer{"flag_with_a_parenthesis", "imap_set_flags",
                      R"x("mailbox":"INBOX","uid":"1","flags":["Seen)"])x",
                      "error: invalid flag: Seen)"},
        CommandAnswer{"flag_with_a_blank", "imap_set_flags_batch",
                      R"("mailbox":"INBOX","uids":["1"],"flags":["a b"])",
                      "error: invalid flag: a b"},
        CommandAnswer{"empty_uid", "imap_delete_message", R"("mailbox":"INBOX","uid":"")",
                      "error: invalid uid: "},
        CommandAnswer{"uid_set_in_a_list", "imap_delete_messages_batch",
                      R"("mailbox":"INBOX","uids":["1","2,3"])", "error: invalid uid: 2,3"},
        CommandAnswer{"negative_uid", "imap_move_message",
                      R"("mailbox":"INBOX","uid":"-1","target":"Trash")", "error: invalid uid: -1"},
        CommandAnswer{"uid_with_a_line_break", "imap_move_messages_batch",
                      R"("mailbox":"INBOX","uids":["1\r\n"],"target":"Trash")",
                      "error: invalid uid: 1\r\n"},
        CommandAnswer{"uid_pair", "imap_get_attachment",
                      R"("mailbox":"INBOX","uid":"1 2","partId":"1")", "error: invalid uid: 1 2"},
        CommandAnswer{"batch_uid_range", "imap_get_attachments_batch",
                      R"("mailbox":"INBOX","uid":"1:2","partIds":["1"])",
                      "error: invalid uid: 1:2"},
        CommandAnswer{
            "raw_search_with_a_literal", "imap_search_messages", R"("q":"ALL {5}","field":"raw")",
            R"(error: SEARCH: unsupported search criteria: expected a search key, not "{5}")"}),
    case_name);

// The case's name says where the server stalls.
class StalledServer : public MailCommandsScripted,
                      public ::testing::WithParamInterface<CommandAnswer> {};

// Every step of a mail operation fails once the server has made no progress for the time
// limit, with the step's own prefix, so a stalled server holds its command only that long.
TEST_P(StalledServer, FailsTheStepThatWaits) {
  const std::string stall_at = GetParam().name;
  const CommandAnswer& command = GetParam();
  test::ScriptedServerOptions options = tls();
  std::vector<ScriptStep> script;
  if (stall_at == "handshake") options.handshake = false;
  if (stall_at == "greeting") {
    options.greeting.clear();
    script = {{"LOGIN", "", ScriptStep::Then::stall}};
  }
  if (stall_at == "select")
    script = {kLogin, {"SELECT", "* 1 EXISTS\r\n", ScriptStep::Then::stall}};
  if (stall_at == "fetch") {
    script = {kLogin,
              kSelect,
              {"UID FETCH", "* 1 FETCH (UID 1 RFC822 {400}\r\nFrom: a", ScriptStep::Then::stall}};
  }
  test::ScriptedImapServer server(options, script);
  add_account_of(server, stall_at == "handshake" ? kShortConnectLimits : kShortLimits);
  EXPECT_EQ(runner_->invoke(command.command, with_account(command.args)), command.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StalledServer,
    ::testing::Values(CommandAnswer{"handshake", "imap_list_mailboxes", "",
                                    "error: IMAP TLS: timed out after 500 ms"},
                      CommandAnswer{"greeting", "imap_delete_message",
                                    R"("mailbox":"INBOX","uid":"1")",
                                    "error: IMAP login: io: timed out: no progress for 1 s"},
                      CommandAnswer{"select", "imap_list_messages", R"("mailbox":"INBOX")",
                                    "error: SELECT: io: timed out: no progress for 1 s"},
                      CommandAnswer{"fetch", "imap_get_message", R"("mailbox":"INBOX","uid":"1")",
                                    "error: FETCH collect: io: timed out: no progress for 1 s"}),
    case_name);

// A mail command holds the account map's reader lock while its server is silent; adding an
// account needs the writer lock, so it waits, but only until the command's time limit ends it.
TEST_F(MailCommandsScripted, AStalledServerDelaysAddingAnAccountOnlyUntilItsTimeLimit) {
  test::ScriptedImapServer server(tls(), {kLogin, {"SELECT", "", ScriptStep::Then::stall}});
  add_account_of(server);
  auto listing = runner_->start("imap_list_messages", with_account(R"("mailbox":"INBOX")"));
  ASSERT_TRUE(wait_for_line(server, "SELECT"));

  auto adding = runner_->start("imap_add_account", R"({"config":{"name":"second"}})");
  ASSERT_EQ(adding.wait_for(30s), std::future_status::ready)
      << "a stalled server held the account map past its time limit";
  ASSERT_EQ(listing.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(listing.get(), "error: SELECT: io: timed out: no progress for 1 s");
  EXPECT_TRUE(adding.get().starts_with(R"({"id":")"));
}

}  // namespace
}  // namespace tervalo
