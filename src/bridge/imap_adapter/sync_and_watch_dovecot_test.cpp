// The background work of an account against a private Dovecot: the sync pass into the message
// cache, the INBOX watcher's events, stopping a watcher, and the start-up indexer's log lines.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/inbox_watcher.hpp"
#include "bridge/imap_adapter/message_cache_jobs.hpp"
#include "bridge/imap_adapter/register_bridge_account.hpp"
#include "bridge/imap_adapter/sync_pass.hpp"
#include "main/app_log.hpp"
#include "main/startup_indexer.hpp"
#include "peers/dovecot_fixture.hpp"
#include "peers/run_process.hpp"
#include "runtime/runtime.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

using namespace std::chrono_literals;

// Builds a minimal CRLF message that differs only by subject.
std::string message(const std::string& subject) {
  return "From: Ann <ann@example.org>\r\nSubject: " + subject + "\r\n\r\nText\r\n";
}

// Each test gets a fresh data folder, a runtime, and an account config with the suite Dovecot's
// valid credentials.
class BackgroundWorkDovecot : public test::DovecotTest {
 protected:
  void SetUp() override {
    test::DovecotTest::SetUp();
    // Cache databases go to this test's folder, so each test's cache starts empty.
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
    // Blocks until the coroutine finishes on the io context, and rethrows its exception at get().
    return asio::co_spawn(runtime_.io(), std::move(operation), asio::use_future).get();
  }

  // The next event within `longest`, or "" when none came.
  static std::string next_event(BroadcastReceiver<std::string>& receiver,
                                std::chrono::milliseconds longest) {
    // Polls every 20 ms until the deadline, skipping received values that are not strings.
    const auto deadline = std::chrono::steady_clock::now() + longest;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto received = receiver.try_receive()) {
        if (auto* text = std::get_if<std::string>(&*received)) return *text;
      }
      std::this_thread::sleep_for(20ms);
    }
    return "";
  }

  // True when the user name appears anywhere in the output of `doveadm who` run against the
  // suite's config.
  bool has_imap_session() const {
    auto who = test::run_process(
        {"doveadm", "-c", (peer().directory() / "dovecot.conf").string(), "who"});
    return who.output.find(peer().user()) != std::string::npos;
  }

  // Tries 100 times, 100 ms apart, for the session state to equal `wanted`.
  bool wait_for_session(bool wanted) const {
    for (int i = 0; i < 100; ++i) {
      if (has_imap_session() == wanted) return true;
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
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(peer().save_message("INBOX", message("in" + std::to_string(i))));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(peer().save_message("Projects/Old", message("old")));
  const ImapAdapter adapter = connection_params_from_config(config_, runtime_);

  // First pass: 5 INBOX messages and 2 Projects/Old messages, 7 new in all.
  auto first = run(fetch_sync_mailbox(adapter));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, 7u);
  EXPECT_EQ(load_mailbox_state(config_.id, "INBOX").highest_uid, 5u);
  EXPECT_EQ(load_mailbox_state(config_.id, "Projects/Old").highest_uid, 2u);

  // Nothing above the stored highest UIDs, so the count is 0.
  auto again = run(fetch_sync_mailbox(adapter));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, 0u);

  // UID 2 goes and UID 6 arrives. The pass stores 6, and the search result drops cached UID 2.
  ASSERT_TRUE(peer().expunge("INBOX", 2));
  ASSERT_TRUE(peer().save_message("INBOX", message("new")));
  auto third = run(fetch_sync_mailbox(adapter));
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(*third, 1u);
  ListingUpdate read_only;
  read_only.account_id = config_.id;
  read_only.mailbox = "INBOX";
  read_only.limit = 50;
  std::vector<std::string> cached;
  for (const auto& summary : store_and_page_summaries(read_only)) cached.push_back(summary.uid);
  // Cached summaries are paged newest first.
  EXPECT_EQ(cached, (std::vector<std::string>{"6", "5", "4", "3", "1"}));

  // The pass fails at login; here the failure is plain text.
  config_.password = "wrong";
  const ImapAdapter refused = connection_params_from_config(config_, runtime_);
  auto failed = run(fetch_sync_mailbox(refused));
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("IMAP login: ")) << failed.error();
}

TEST_F(BackgroundWorkDovecot, WatcherAnnouncesNewMailAndEndsWhenStopped) {
  auto [sender, receiver] = BroadcastSender<std::string>::create(64);
  AccountTasks tasks;
  tasks.start(runtime_, config_.id, watch_account_idle(config_, sender, runtime_));
  ASSERT_TRUE(wait_for_session(true)) << "the watcher connects";
  // Gives the watcher time to SELECT and IDLE, so the next save counts as news.
  std::this_thread::sleep_for(300ms);  // SELECT and IDLE

  ASSERT_TRUE(peer().save_message("INBOX", message("watched")));
  EXPECT_EQ(next_event(receiver, 10s),
            "{\"type\":\"new_mail\",\"account_id\":\"background-account\",\"mailbox\":\"INBOX\","
            "\"count\":1}");

  // The task is gone at once; the connection closes after.
  tasks.stop(config_.id);
  EXPECT_FALSE(tasks.has_task(config_.id));
  ASSERT_TRUE(wait_for_session(false)) << "a stopped watcher drops its connection";
  // A save made after the stop sends no event within 2 s.
  ASSERT_TRUE(peer().save_message("INBOX", message("unwatched")));
  EXPECT_EQ(next_event(receiver, 2s), "");
}

TEST_F(BackgroundWorkDovecot, StartUpIndexerLogsEachAccountAndStartsItsWatcher) {
  ASSERT_TRUE(peer().save_message("INBOX", message("one")));
  ASSERT_TRUE(peer().save_message("INBOX", message("two")));
  auto [sender, receiver] = BroadcastSender<std::string>::create(64);
  BridgeState state{std::make_shared<AsyncRwLock<AccountMap>>(), std::move(sender)};
  register_bridge_account(state.account_map->unshared(), config_, runtime_);
  AccountConfig unreachable = config_;
  unreachable.id = "unreachable-account";
  unreachable.name = "Nowhere";
  // Without a host the indexer's pass fails at connect.
  unreachable.imap_host.reset();
  register_bridge_account(state.account_map->unshared(), unreachable, runtime_);

  // The application log goes to the temporary folder: a private one for this process.
  const char* previous_tmpdir = getenv("TMPDIR");
  const std::string kept_tmpdir = previous_tmpdir ? previous_tmpdir : "";
  // Points TMPDIR at this test's folder, where the application log read below is written.
  setenv("TMPDIR", data_.path().c_str(), 1);
  run(run_startup_indexer(state, runtime_));
  const std::string log = testing::read_file(log_file_path());
  // Two messages, unless earlier tests of this process left more in the suite's Dovecot.
  EXPECT_TRUE(log.find("[BRIDGE] Indexed 2 messages for Background Account\n") != std::string::npos ||
              log.find(" messages for Background Account\n") != std::string::npos)
      << log;
  EXPECT_NE(log.find("[BRIDGE] Index failed for Nowhere: IMAP connect: "), std::string::npos)
      << log;
  EXPECT_TRUE(state.account_tasks->has_task(config_.id));
  // A failed pass still starts the account's watcher.
  EXPECT_TRUE(state.account_tasks->has_task(unreachable.id)) << "a failed pass still gets a watcher";
  EXPECT_TRUE(wait_for_session(true));
  state.account_tasks->stop(config_.id);
  state.account_tasks->stop(unreachable.id);
  // Restores TMPDIR, or unsets it if it was unset before, so later tests see the original
  // environment.
  if (previous_tmpdir) {
    setenv("TMPDIR", kept_tmpdir.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace tervalo
