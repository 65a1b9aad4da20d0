// The background work of an account against a private Dovecot: the sync pass into the message
// cache, the INBOX watcher's events and reconnection, the account commands starting, restarting
// and stopping a watcher, and the start-up indexer's log lines.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "bridge/imap_adapter/cache/message_cache_jobs.hpp"
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/register_bridge_account.hpp"
#include "bridge/imap_adapter/sync/inbox_watcher.hpp"
#include "bridge/imap_adapter/sync/sync_pass.hpp"
#include "bridge/startup.hpp"
#include "bridge/startup_indexer.hpp"
#include "dispatch/invoke_handler.hpp"
#include "json/json_parse.hpp"
#include "json/json_write.hpp"
#include "peers/dovecot_fixture.hpp"
#include "peers/keyring_peer.hpp"
#include "peers/run_process.hpp"
#include "peers/scoped_environment_variable.hpp"
#include "platform/app_log.hpp"
#include "runtime/runtime.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

using namespace std::chrono_literals;

// Builds a minimal message with CRLF line ends. The tests tell messages apart only by subject, and
// the sync pass reads its sender and subject through the ENVELOPE it fetches.
std::string message(const std::string& subject) {
  return "From: Ann <ann@example.org>\r\nSubject: " + subject + "\r\n\r\nText\r\n";
}

// Each test gets a fresh data folder and runtime, and an account config aimed at the suite's
// Dovecot with its valid credentials. The server's mailboxes are shared across tests, so earlier
// tests can leave messages behind.
class BackgroundWorkDovecot : public test::DovecotTest {
 protected:
  void SetUp() override {
    test::DovecotTest::SetUp();
    // Points XDG_DATA_HOME at this test's folder. The cache written by the sync pass and read back
    // by load_mailbox_state and store_and_page_summaries then starts empty in every test.
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    config_.id = "background-account";
    config_.name = "Background Account";
    config_.imap_host = "localhost";
    config_.imap_port = peer().port();
    config_.username = peer().user();
    config_.password = peer().password();
  }

  template <class T>
  T run(asio::awaitable<T> operation) {
    // Blocks the test thread until the coroutine finishes on the runtime's io context. use_future
    // hands back its result, or rethrows its exception at get().
    return asio::co_spawn(runtime_.io(), std::move(operation), asio::use_future).get();
  }

  // The next event within `longest`, or "" when none came.
  static std::string next_event(BroadcastReceiver<std::string>& receiver,
                                std::chrono::milliseconds longest) {
    // Polls every 20 ms until the deadline. A received value that holds something other than a
    // string is skipped and polling goes on.
    const auto deadline = std::chrono::steady_clock::now() + longest;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto received = receiver.try_receive()) {
        if (auto* text = std::get_if<std::string>(&*received)) return *text;
      }
      std::this_thread::sleep_for(20ms);
    }
    return "";
  }

  // doveadm against the suite's Dovecot, given `input` on its standard input.
  test::ProcessResult doveadm(std::vector<std::string> arguments,
                              const std::string& input = "") const {
    // Puts the doveadm command and the suite's own config first, so every call reaches the private
    // Dovecot.
    arguments.insert(arguments.begin(),
                     {"doveadm", "-c", (peer().directory() / "dovecot.conf").string()});
    if (input.empty()) return test::run_process(arguments);
    // Non-empty input is written to a file in the test's data folder, overwritten on each call,
    // and that file is passed to run_process.
    const auto input_file = data_.path() / "doveadm-input";
    std::ofstream(input_file, std::ios::binary) << input;
    return test::run_process(arguments, input_file.string());
  }

  // Whether `user` has an IMAP connection: `doveadm who` starts each line with the user name.
  bool has_imap_session(const std::string& user) const {
    // The leading "\n" lets the first line match the same "\n<user> " pattern as the others. The
    // trailing space stops a name from matching a longer name that starts with it.
    const std::string who = "\n" + doveadm({"who"}).output;
    return who.find("\n" + user + " ") != std::string::npos;
  }

  // Tries 100 times at 100 ms intervals, about 10 s, for the session state to reach `wanted`, and
  // answers false if it never does. By default it checks the suite's user.
  bool wait_for_session(bool wanted, const std::string& user = peer().user()) const {
    for (int i = 0; i < 100; ++i) {
      if (has_imap_session(user) == wanted) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  testing::TempDir data_;
  Runtime runtime_{2, 2};
  AccountConfig config_;
};

TEST_F(BackgroundWorkDovecot, SyncPassStoresNewMessagesOfEveryMailboxAndForgetsVanishedOnes) {
  ASSERT_TRUE(peer().create_mailbox("Projects"));
  ASSERT_TRUE(peer().create_mailbox("Projects/Old"));
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(peer().save_message("INBOX", message("in" + std::to_string(i))));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(peer().save_message("Projects/Old", message("old")));
  const ImapAdapter adapter = connection_params_from_config(config_, runtime_);

  // First pass over an empty cache: all 5 INBOX messages and both Projects/Old messages are new, 7
  // in all. Projects holds none.
  auto first = run(fetch_sync_mailbox(adapter));
  ASSERT_TRUE(first) << first.error().text;
  EXPECT_EQ(*first, 7u);
  // The stored state follows the UIDs fetched: 1 to 5 in INBOX and 1 to 2 in Projects/Old.
  EXPECT_EQ(load_mailbox_state(config_.id, "INBOX").highest_uid, 5u);
  EXPECT_EQ(load_mailbox_state(config_.id, "Projects/Old").highest_uid, 2u);

  // The second pass fetches from highest_uid + 1. The range "N:*" still returns the newest
  // message, and the UID test drops it, so nothing counts as new.
  auto again = run(fetch_sync_mailbox(adapter));
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_EQ(*again, 0u);

  // Expunging UID 2 and saving one message gives UID 6. The third pass stores only UID 6, and its
  // UID SEARCH ALL result (1, 3, 4, 5, 6) makes the last batch delete cached UID 2.
  ASSERT_TRUE(peer().expunge("INBOX", 2));
  ASSERT_TRUE(peer().save_message("INBOX", message("new")));
  auto third = run(fetch_sync_mailbox(adapter));
  ASSERT_TRUE(third) << third.error().text;
  EXPECT_EQ(*third, 1u);
  ListingUpdate read_only;
  read_only.account_id = config_.id;
  read_only.mailbox = "INBOX";
  read_only.limit = 50;
  std::vector<std::string> cached;
  for (const auto& summary : store_and_page_summaries(read_only)) cached.push_back(summary.uid);
  // Pages come newest first, without the expunged UID 2.
  EXPECT_EQ(cached, (std::vector<std::string>{"6", "5", "4", "3", "1"}));

  // With a wrong password the session fails at login, before LIST, and the failure is flagged as a
  // refused login.
  config_.password = "wrong";
  const ImapAdapter refused = connection_params_from_config(config_, runtime_);
  auto failed = run(fetch_sync_mailbox(refused));
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().text.starts_with("IMAP login: no response: ")) << failed.error().text;
  EXPECT_TRUE(failed.error().login_refused);
}

TEST_F(BackgroundWorkDovecot, WatcherAnnouncesNewMailAndEndsWhenStopped) {
  auto [sender, receiver] = BroadcastSender<std::string>::create(64);
  AccountTasks tasks;
  // The watcher runs as the account's task, registered under the account id.
  tasks.start(runtime_, config_.id, watch_account_idle(config_, sender, runtime_));
  ASSERT_TRUE(wait_for_session(true)) << "the watcher connects";
  // The save must come after SELECT and IDLE, or the watcher would count the new message as part
  // of the mailbox it selected and send no event.
  std::this_thread::sleep_for(300ms);  // SELECT and IDLE

  ASSERT_TRUE(peer().save_message("INBOX", message("watched")));
  // One saved message gives one new_mail event with a count of 1.
  EXPECT_EQ(next_event(receiver, 10s),
            "{\"type\":\"new_mail\",\"account_id\":\"background-account\",\"mailbox\":\"INBOX\","
            "\"count\":1}");

  // has_task turns false as soon as stop returns, while the connection may close a little later;
  // wait_for_session allows for that.
  tasks.stop(config_.id);
  EXPECT_FALSE(tasks.has_task(config_.id));
  ASSERT_TRUE(wait_for_session(false)) << "a stopped watcher drops its connection";
  ASSERT_TRUE(peer().save_message("INBOX", message("unwatched")));
  // A save made after the stop must produce no event within 2 s.
  EXPECT_EQ(next_event(receiver, 2s), "");
}

TEST_F(BackgroundWorkDovecot, DroppedWatcherReconnectsAfterThePauseAndCountsFromItsNewSelect) {
  auto [sender, receiver] = BroadcastSender<std::string>::create(64);
  constexpr auto kPause = 2s;
  AccountTasks tasks;
  tasks.start(runtime_, config_.id,
              watch_account_idle(config_, sender, runtime_, WatcherTiming{1500s, kPause}));
  ASSERT_TRUE(wait_for_session(true)) << "the watcher connects";
  std::this_thread::sleep_for(300ms);  // SELECT and IDLE

  // Marks the moment of the drop, so the test can check that the reconnect waited at least kPause.
  const auto dropped = std::chrono::steady_clock::now();
  // doveadm kick ends the user's IMAP connections from the server side, as a network drop would.
  ASSERT_EQ(doveadm({"kick", peer().user()}).exit_code, 0);
  ASSERT_TRUE(wait_for_session(false));
  // Delivered while the watcher is away: part of the next SELECT's count, never news.
  ASSERT_TRUE(peer().save_message("INBOX", message("while away")));
  ASSERT_TRUE(wait_for_session(true)) << "the watcher comes back";
  EXPECT_GE(std::chrono::steady_clock::now() - dropped, kPause);
  // Gives the watcher time for its new SELECT and IDLE before checking that the drop itself sent
  // nothing.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(next_event(receiver, 0ms), "") << "a dropped connection sends no event";

  ASSERT_TRUE(peer().save_message("INBOX", message("after the return")));
  // The count is 1, not 2: the message saved while away was already part of the new SELECT.
  EXPECT_EQ(next_event(receiver, 10s),
            "{\"type\":\"new_mail\",\"account_id\":\"background-account\",\"mailbox\":\"INBOX\","
            "\"count\":1}");
  tasks.stop(config_.id);
}

// A refused password is not tried again and again, which could lock the account on the server:
// the account's background work waits for its settings to change.
TEST_F(BackgroundWorkDovecot, ARefusedLoginStopsTheAccountsWorkUntilItsSettingsChange) {
  // An empty bus address means the keyring peer failed to start; its failure text is shown
  // instead.
  ASSERT_FALSE(test::KeyringPeer::shared().bus_address().empty())
      << test::KeyringPeer::shared().start_failure();
  // Redirects XDG_RUNTIME_DIR so the application log read below is written into this test's own
  // folder.
  testing::ScopedEnvironmentVariable runtime_dir("XDG_RUNTIME_DIR", data_.path().string());
  CommandContext context{make_bridge_state(runtime_), runtime_};
  auto receiver = context.state.event_sender.subscribe();
  // Runs a command handler and blocks on a promise until its callback delivers the result. An
  // error becomes "error: …", an empty result becomes "null", and anything else becomes JSON text.
  auto invoke = [&context](std::string_view name, std::string args) {
    std::promise<CommandResult> promise;
    EXPECT_TRUE(invoke_handler(context, name, *json::parse(args), [&promise](CommandResult result) {
      promise.set_value(std::move(result));
    }));
    CommandResult result = promise.get_future().get();
    if (!result) return "error: " + result.error();
    return result->has_value() ? json::write(**result) : std::string("null");
  };
  auto account = [this](const std::string& password) {
    json::Object config;
    config.emplace("name", json::Value("Guarded"));
    config.emplace("imap_host", json::Value("localhost"));
    config.emplace("imap_port", json::Value(static_cast<std::int64_t>(peer().port())));
    config.emplace("username", json::Value(peer().user()));
    config.emplace("password", json::Value(password));
    return json::write(json::Value(std::move(config)));
  };

  // The account is added with a wrong password. Its id comes from the command's JSON answer.
  auto added = json::parse(invoke("imap_add_account", "{\"config\":" + account("wrong") + "}"));
  ASSERT_TRUE(added && added->find("id")) << "the account is added";
  const std::string id = added->find("id")->as_string();
  // The refused login arrives as a login_refused event for INBOX, with a count of 0 and the login
  // error text.
  const std::string event = next_event(receiver, 30s);
  EXPECT_TRUE(
      event.starts_with(R"({"type":"login_refused","account_id":")" + id +
                        R"(","mailbox":"INBOX","count":0,"error":"IMAP login: no response: )"))
      << event;
  const std::string log = testing::read_file(log_file_path().value());
  EXPECT_NE(log.find("[BRIDGE] Login refused for Guarded: IMAP login: no response: "),
            std::string::npos)
      << log;

  // Correct settings are accepted with an empty result, and the account's work starts again with
  // them.
  EXPECT_EQ(invoke("imap_update_account",
                   "{\"accountId\":\"" + id + "\",\"config\":" + account(peer().password()) + "}"),
            "null");
  ASSERT_TRUE(wait_for_session(true)) << "the changed settings are tried, and hold";
  std::this_thread::sleep_for(300ms);  // SELECT and IDLE
  ASSERT_TRUE(peer().save_message("INBOX", message("after the change")));
  EXPECT_EQ(next_event(receiver, 10s), "{\"type\":\"new_mail\",\"account_id\":\"" + id +
                                           "\",\"mailbox\":\"INBOX\",\"count\":1}");
  // Stops the watcher through the bridge state's tasks, so no IMAP session is left running after
  // the test.
  context.state.account_tasks->stop(id);
}

// The account commands start, restart and stop the account's background task: a watcher always
// works with the account's current settings, and none outlives its account.
TEST_F(BackgroundWorkDovecot, AccountCommandsRestartTheWatcherOnUpdateAndStopItOnRemoval) {
  ASSERT_FALSE(test::KeyringPeer::shared().bus_address().empty())
      << test::KeyringPeer::shared().start_failure();
  CommandContext context{make_bridge_state(runtime_), runtime_};
  auto receiver = context.state.event_sender.subscribe();
  auto invoke = [&context](std::string_view name, std::string args) {
    std::promise<CommandResult> promise;
    EXPECT_TRUE(invoke_handler(context, name, *json::parse(args), [&promise](CommandResult result) {
      promise.set_value(std::move(result));
    }));
    CommandResult result = promise.get_future().get();
    if (!result) return "error: " + result.error();
    return result->has_value() ? json::write(**result) : std::string("null");
  };
  auto account = [this](const std::string& user, const std::string& password) {
    json::Object config;
    config.emplace("name", json::Value("Watched"));
    config.emplace("imap_host", json::Value("localhost"));
    config.emplace("imap_port", json::Value(static_cast<std::int64_t>(peer().port())));
    config.emplace("username", json::Value(user));
    config.emplace("password", json::Value(password));
    return json::write(json::Value(std::move(config)));
  };

  auto added = json::parse(
      invoke("imap_add_account", "{\"config\":" + account(peer().user(), peer().password()) + "}"));
  ASSERT_TRUE(added && added->find("id")) << "the account is added";
  const std::string id = added->find("id")->as_string();
  // The first session seen may belong to the sync pass or to the watcher that follows it.
  ASSERT_TRUE(wait_for_session(true, peer().user())) << "its sync pass, then its watcher";

  // Switches the account to user "other". Sessions are then checked per user, so the old watcher
  // and the new one can be told apart.
  EXPECT_EQ(invoke("imap_update_account", "{\"accountId\":\"" + id + "\",\"config\":" +
                                              account("other", "other-pw") + "}"),
            "null");
  EXPECT_TRUE(wait_for_session(true, "other")) << "a watcher with the new settings";
  EXPECT_TRUE(wait_for_session(false, peer().user())) << "the old watcher is gone";
  std::this_thread::sleep_for(300ms);  // SELECT and IDLE
  // doveadm save reads the message from its standard input and delivers it into other's INBOX. The
  // event must carry the same account id as before.
  ASSERT_EQ(doveadm({"save", "-u", "other", "-m", "INBOX"}, message("for other")).exit_code, 0);
  EXPECT_EQ(next_event(receiver, 10s), "{\"type\":\"new_mail\",\"account_id\":\"" + id +
                                           "\",\"mailbox\":\"INBOX\",\"count\":1}");

  // Removing the account stops its task, and with it other's connection.
  EXPECT_EQ(invoke("imap_remove_account", "{\"accountId\":\"" + id + "\"}"), "null");
  EXPECT_TRUE(wait_for_session(false, "other")) << "no watcher outlives its account";
  EXPECT_FALSE(context.state.account_tasks->has_task(id));
}

TEST_F(BackgroundWorkDovecot, StartUpIndexerLogsEachAccountAndStartsItsWatcherUnlessRefused) {
  ASSERT_TRUE(peer().save_message("INBOX", message("one")));
  ASSERT_TRUE(peer().save_message("INBOX", message("two")));
  auto [sender, receiver] = BroadcastSender<std::string>::create(64);
  // The state has a fresh account map and this test's sender; the three accounts are registered
  // into it directly, without going through the commands.
  BridgeState state{std::make_shared<AsyncRwLock<AccountMap>>(), std::move(sender)};
  register_bridge_account(state.account_map->unshared(), config_, runtime_);
  AccountConfig unreachable = config_;
  unreachable.id = "unreachable-account";
  unreachable.name = "Nowhere";
  // With no host, the indexer's pass fails at the connect step.
  unreachable.imap_host.reset();
  register_bridge_account(state.account_map->unshared(), unreachable, runtime_);
  AccountConfig refused = config_;
  refused.id = "refused-account";
  refused.name = "Refused";
  // The wrong password makes this account's pass fail at login.
  refused.password = "wrong";
  register_bridge_account(state.account_map->unshared(), refused, runtime_);

  // The application log goes to the private temporary folder: one of this test's own.
  testing::ScopedEnvironmentVariable runtime_dir("XDG_RUNTIME_DIR", data_.path().string());
  run(run_startup_indexer(state, runtime_));
  // value() throws when no log path can be found, which fails the test.
  const std::string log = testing::read_file(log_file_path().value());
  // Two messages, unless earlier tests of this process left more in the suite's Dovecot.
  EXPECT_TRUE(log.find("[BRIDGE] Indexed 2 messages for Background Account\n") !=
                  std::string::npos ||
              log.find(" messages for Background Account\n") != std::string::npos)
      << log;
  EXPECT_NE(log.find("[BRIDGE] Index failed for Nowhere: IMAP connect: "), std::string::npos)
      << log;
  // The unreachable account still gets a watcher after its failed pass, while the refused account
  // below gets none.
  EXPECT_TRUE(state.account_tasks->has_task(config_.id));
  EXPECT_TRUE(state.account_tasks->has_task(unreachable.id))
      << "a failed pass still gets a watcher";
  // A watcher would only try the refused password again every 30 s.
  EXPECT_NE(log.find("[BRIDGE] Index failed for Refused: IMAP login: no response: "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[BRIDGE] Login refused for Refused: IMAP login: no response: "),
            std::string::npos)
      << log;
  EXPECT_FALSE(state.account_tasks->has_task(refused.id));
  std::string event;
  // Skips other events until a login_refused event arrives, or until 10 s pass with nothing, which
  // leaves `event` empty.
  while (!event.starts_with(R"({"type":"login_refused")")) {
    event = next_event(receiver, 10s);
    if (event.empty()) break;
  }
  EXPECT_TRUE(event.starts_with(
      R"({"type":"login_refused","account_id":"refused-account","mailbox":"INBOX","count":0,)"
      R"("error":"IMAP login: no response: )"))
      << event;
  // Only the reachable account with valid settings can produce an IMAP session for the suite's
  // user.
  EXPECT_TRUE(wait_for_session(true));
  state.account_tasks->stop(config_.id);
  state.account_tasks->stop(unreachable.id);
}

}  // namespace
}  // namespace tervalo
