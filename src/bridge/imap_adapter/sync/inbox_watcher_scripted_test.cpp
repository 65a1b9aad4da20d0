// The watcher against servers that fail every connection in the same place (a login refused for
// the moment, no IDLE, a login refused for good), which a real test server will not do on
// request: it comes back after each pause, never sooner, and sends no event; or it stops at once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <future>
#include <thread>
#include <variant>

#include "bridge/imap_adapter/sync/account_tasks.hpp"
#include "bridge/imap_adapter/sync/inbox_watcher.hpp"
#include "peers/scripted_imap_server.hpp"
#include "peers/test_certificates.hpp"
#include "platform/app_log.hpp"
#include "runtime/runtime.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

using namespace std::chrono_literals;
using test::ScriptStep;

struct FailingServer {
  const char* name;
  std::vector<ScriptStep> script;
};

void PrintTo(const FailingServer& server, std::ostream* out) {
  *out << server.name;
}

class WatcherReconnects : public ::testing::TestWithParam<FailingServer> {
 protected:
  void SetUp() override { setenv("SSL_CERT_FILE", test::test_certificates().trust.c_str(), 1); }

  Runtime runtime_{2, 2};
};

TEST_P(WatcherReconnects, OnlyAfterEachPauseAndWithoutAnEvent) {
  test::ScriptedImapServer server(
      {test::test_certificates().localhost, test::test_certificates().localhost_key},
      GetParam().script);
  AccountConfig config;
  config.id = "failing";
  config.imap_host = "localhost";
  config.imap_port = server.port();
  config.username = "me";
  config.password = "pw";
  auto [sender, receiver] = BroadcastSender<std::string>::create(64);
  constexpr auto kPause = 400ms;
  AccountTasks tasks;
  tasks.start(runtime_, config.id,
              watch_account_idle(config, sender, runtime_, WatcherTiming{1500s, kPause}));

  // When each connection's login was seen. A timer never fires early, and reconnecting at once
  // would take a few milliseconds: half the pause tells the two apart on a loaded machine too.
  std::vector<std::chrono::steady_clock::time_point> logins;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (logins.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    auto lines = server.received();
    auto count = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find(" LOGIN ") != std::string::npos;
    });
    while (logins.size() < static_cast<std::size_t>(count)) {
      logins.push_back(std::chrono::steady_clock::now());
    }
    std::this_thread::sleep_for(10ms);
  }
  tasks.stop(config.id);

  ASSERT_EQ(logins.size(), 3u) << ::testing::PrintToString(server.received());
  for (std::size_t i = 1; i < logins.size(); ++i) {
    EXPECT_GE(logins[i] - logins[i - 1], kPause / 2) << "connection " << i;
  }
  EXPECT_FALSE(receiver.try_receive().has_value());
  EXPECT_TRUE(server.mismatches().empty()) << ::testing::PrintToString(server.mismatches());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, WatcherReconnects,
    ::testing::Values(
        FailingServer{"LoginUnavailableForTheMoment",
                      {{"LOGIN", "$tag NO [UNAVAILABLE] Temporary authentication failure.\r\n"}}},
        FailingServer{"NoIdle",
                      {{"LOGIN", "$tag OK Logged in\r\n"},
                       {"SELECT", "* 3 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n$tag OK selected\r\n"},
                       {"IDLE", "$tag BAD Unknown command\r\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusingServer {
  const char* name;
  const char* login_reply;
  const char* error;  // the login's error text, as the event and the log give it
};

void PrintTo(const RefusingServer& server, std::ostream* out) {
  *out << server.name;
}

class WatcherStops : public ::testing::TestWithParam<RefusingServer> {
 protected:
  void SetUp() override {
    setenv("SSL_CERT_FILE", test::test_certificates().trust.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_dir_.path().c_str(), 1);  // the log is this test's own
  }

  testing::TempDir runtime_dir_;
  Runtime runtime_{2, 2};
};

// Trying a refused password every pause could lock the account: the watcher ends after the
// first refusal and says so once, in the log and to the page.
TEST_P(WatcherStops, AtARefusedLoginAndSaysSoOnce) {
  test::ScriptedImapServer server(
      {test::test_certificates().localhost, test::test_certificates().localhost_key},
      {{"LOGIN", GetParam().login_reply}});
  AccountConfig config;
  config.id = "refused";
  config.name = "Refused";
  config.imap_host = "localhost";
  config.imap_port = server.port();
  config.username = "me";
  config.password = "wrong";
  auto [sender, receiver] = BroadcastSender<std::string>::create(64);
  auto watcher = asio::co_spawn(
      runtime_.io(), watch_account_idle(config, sender, runtime_, WatcherTiming{1500s, 10ms}),
      asio::use_future);

  ASSERT_EQ(watcher.wait_for(60s), std::future_status::ready) << "the watcher ends";
  auto event = receiver.try_receive();
  ASSERT_TRUE(event.has_value() && std::holds_alternative<std::string>(*event));
  EXPECT_EQ(std::get<std::string>(*event),
            std::string(R"({"type":"login_refused","account_id":"refused","mailbox":"INBOX",)") +
                R"("count":0,"error":")" + GetParam().error + R"("})");
  EXPECT_FALSE(receiver.try_receive().has_value());
  const auto lines = server.received();
  EXPECT_EQ(std::count_if(
                lines.begin(), lines.end(),
                [](const std::string& line) { return line.find(" LOGIN ") != std::string::npos; }),
            1);
  const std::string log = testing::read_file(log_file_path().value());
  const std::string line = std::string("] [BRIDGE] Login refused for Refused: ") +
                           GetParam().error +
                           "; not tried again until the account's settings change\n";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once";
}

INSTANTIATE_TEST_SUITE_P(
    Servers, WatcherStops,
    ::testing::Values(RefusingServer{"AuthenticationFailed",
                                     "$tag NO [AUTHENTICATIONFAILED] Authentication failed.\r\n",
                                     "IMAP login: no response: Authentication failed."},
                      RefusingServer{"NoWithoutCode", "$tag NO Login failed.\r\n",
                                     "IMAP login: no response: Login failed."},
                      RefusingServer{"Bad", "$tag BAD Plain-text logins are disabled.\r\n",
                                     "IMAP login: bad response: Plain-text logins are disabled."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tervalo
