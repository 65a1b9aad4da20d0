// The watcher against servers that fail every connection in the same place (a refused login, no
// IDLE), which a real test server will not do on request: it comes back after each pause, never
// sooner, and sends no event.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "bridge/imap_adapter/account_tasks.hpp"
#include "bridge/imap_adapter/inbox_watcher.hpp"
#include "peers/scripted_imap_server.hpp"
#include "peers/test_certificates.hpp"
#include "runtime/runtime.hpp"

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

  ASSERT_EQ(logins.size(), 3u) << testing::PrintToString(server.received());
  for (std::size_t i = 1; i < logins.size(); ++i) {
    EXPECT_GE(logins[i] - logins[i - 1], kPause / 2) << "connection " << i;
  }
  EXPECT_FALSE(receiver.try_receive().has_value());
  EXPECT_TRUE(server.mismatches().empty()) << testing::PrintToString(server.mismatches());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, WatcherReconnects,
    ::testing::Values(
        FailingServer{"RefusedLogin",
                      {{"LOGIN", "$tag NO [AUTHENTICATIONFAILED] Authentication failed.\r\n"}}},
        FailingServer{"NoIdle",
                      {{"LOGIN", "$tag OK Logged in\r\n"},
                       {"SELECT", "* 3 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n$tag OK selected\r\n"},
                       {"IDLE", "$tag BAD Unknown command\r\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tervalo
