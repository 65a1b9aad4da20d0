/*
 * Checks the broadcast channel mostly through try_receive, which answers at once, and once through
 * receive() woken by a send from another thread; describe turns each result into text so the
 * expectations compare strings.
 */
#include "runtime/broadcast_channel.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <string>

namespace tervalo {
namespace {

using Sender = BroadcastSender<std::string>;

std::string describe(const ChannelReceive<std::string>& r) {
  if (const auto* text = std::get_if<std::string>(&r)) return *text;
  if (const auto* lag = std::get_if<ChannelLagged>(&r))
    return "lagged " + std::to_string(lag->lost);
  return "closed";
}

TEST(BroadcastChannel, SendWithoutReceiverFailsAndIsLost) {
  auto [sender, first] = Sender::create(64);
  { auto released = std::move(first); }
  // The only receiver was destroyed in the block above, so the send is refused; the later
  // subscriber starts at the next sequence number and sees only "late".
  EXPECT_FALSE(sender.send("early"));
  auto receiver = sender.subscribe();
  EXPECT_TRUE(sender.send("late"));
  EXPECT_EQ(describe(*receiver.try_receive()), "late");
  EXPECT_FALSE(receiver.try_receive().has_value());
}

TEST(BroadcastChannel, ReceiverThatFellBehindReportsTheGapThenTheOldestHeld) {
  auto [sender, receiver] = Sender::create(64);
  for (int i = 0; i < 70; ++i) ASSERT_TRUE(sender.send(std::to_string(i)));
  // With capacity 64, 70 sends push out texts 0 to 5, so first_seq is 6 while this receiver still
  // expects 0, and lost is 6 - 0 = 6.
  EXPECT_EQ(describe(*receiver.try_receive()), "lagged 6");
  for (int i = 6; i < 70; ++i) EXPECT_EQ(describe(*receiver.try_receive()), std::to_string(i));
  EXPECT_FALSE(receiver.try_receive().has_value());
}

TEST(BroadcastChannel, EveryReceiverSeesEveryTextInOrder) {
  auto [sender, a] = Sender::create(4);
  auto b = sender.subscribe();
  sender.send("x");
  sender.send("y");
  for (auto* r : {&a, &b}) {
    EXPECT_EQ(describe(*r->try_receive()), "x");
    EXPECT_EQ(describe(*r->try_receive()), "y");
  }
}

TEST(BroadcastChannel, ReceiverGetsHeldTextsThenClosedWhenTheLastSenderIsGone) {
  auto pair = Sender::create(64);
  auto receiver = std::move(pair.second);
  {
    Sender sender = std::move(pair.first);
    // The copy raises the sender count to two; both are gone at the closing brace, so closed is
    // reported only after the held text.
    Sender copy = sender;
    copy.send("kept");
  }
  EXPECT_EQ(describe(*receiver.try_receive()), "kept");
  EXPECT_EQ(describe(*receiver.try_receive()), "closed");
}

TEST(BroadcastChannel, WaitingReceiverWakesOnSendFromAnotherThread) {
  asio::io_context io;
  auto [sender, receiver] = Sender::create(64);
  auto result = asio::co_spawn(io, receiver.receive(), asio::use_future);
  std::thread runner([&io] { io.run(); });
  // The pause gives receive() time to find nothing and park as a waiter, so the send has to wake
  // it by posting to io.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  sender.send("woken");
  EXPECT_EQ(describe(result.get()), "woken");
  runner.join();
}

}  // namespace
}  // namespace tervalo
