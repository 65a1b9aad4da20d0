/*
 * Tests the forwarder against a real broadcast channel on the fixture's runtime, recording every
 * emitted event instead of sending it to a page. Each test drops the channel's only sender so the
 * forwarder's task can end. It then waits on that task's future before reading the record, so
 * every emit has finished by the time the record is checked.
 */
#include "dispatch/forward_imap_events.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/runtime.hpp"

namespace tervalo {
namespace {

struct Emitted {
  std::string event;
  json::Value payload;
  friend bool operator==(const Emitted&, const Emitted&) = default;
};

class ForwardImapEvents : public ::testing::Test {
 protected:
  PageEventEmitter recorder() {
    return [this](std::string_view event, json::Value payload) {
      // The emitter runs on a runtime thread while the test thread reads `emitted` afterwards, so
      // every push happens under the lock.
      std::lock_guard lock(mutex);
      emitted.push_back({std::string(event), std::move(payload)});
    };
  }
  std::future<void> start(BroadcastReceiver<std::string> receiver) {
    return asio::co_spawn(runtime.io(), forward_imap_events(recorder(), std::move(receiver)),
                          asio::use_future);
  }

  Runtime runtime{1, 1};
  std::mutex mutex;
  std::vector<Emitted> emitted;
};

using Channel = std::pair<BroadcastSender<std::string>, BroadcastReceiver<std::string>>;

TEST_F(ForwardImapEvents, each_text_reaches_the_page_as_a_string_in_order_and_closing_ends_it) {
  std::optional<Channel> channel;
  channel.emplace(BroadcastSender<std::string>::create(64));
  std::future<void> done = start(channel->first.subscribe());
  const std::string event = R"({"type":"new_mail","account_id":"a1","mailbox":"INBOX","count":2})";
  channel->first.send(event);
  channel->first.send("second");
  // Resetting the optional destroys both ends held here; the forwarder keeps its own subscribed
  // receiver and still drains the two queued texts before seeing the close.
  channel.reset();  // the last sending end goes: the forwarder delivers what is held, then ends

  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const std::vector<Emitted> expected = {{"imap_event", json::Value(event)},
                                         {"imap_event", json::Value("second")}};
  EXPECT_EQ(emitted, expected);
}

TEST_F(ForwardImapEvents, a_receiver_that_fell_behind_skips_the_lost_texts_and_goes_on) {
  std::optional<Channel> channel;
  channel.emplace(BroadcastSender<std::string>::create(64));
  BroadcastReceiver<std::string> receiver = channel->first.subscribe();
  // Seventy sends into a channel that holds 64 push out the oldest six, "0" to "5", before
  // anything is read, so the receiver has fallen behind.
  for (int i = 0; i < 70; ++i) channel->first.send(std::to_string(i));
  channel.reset();
  // The forwarder starts only after the channel is closed, so the lag is certain: it skips the
  // gap, emits "6" through "69" (64 texts), then ends on the close.
  std::future<void> done = start(std::move(receiver));

  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  ASSERT_EQ(emitted.size(), 64U);
  EXPECT_EQ(emitted.front().payload, json::Value("6"));
  EXPECT_EQ(emitted.back().payload, json::Value("69"));
}

}  // namespace
}  // namespace tervalo
