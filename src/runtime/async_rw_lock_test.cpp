/*
 * Tests the grant order of the reader-writer lock. All tasks run on one io_context driven by the
 * test thread, so Journal needs no locking. Timers stagger when each task asks for the lock. Each
 * task notes '+' when it is granted and '-' just before it releases, so the notes show who held
 * the lock and when.
 */
#include "runtime/async_rw_lock.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <string>
#include <vector>

namespace tervalo {
namespace {

using namespace std::chrono_literals;

// Each task takes the lock, notes when it got it and holds it briefly, so the order of the
// notes shows the order in which the lock was granted.
struct Journal {
  std::vector<std::string> events;
};

asio::awaitable<void> reader(AsyncRwLock<int>& lock, Journal& journal, std::string name,
                             std::chrono::milliseconds hold) {
  // The guard is held across the timer wait and is released when the coroutine ends, after the '-'
  // note.
  auto guard = co_await lock.read();
  journal.events.push_back(name + "+");
  asio::steady_timer timer(co_await asio::this_coro::executor, hold);
  co_await timer.async_wait(asio::use_awaitable);
  journal.events.push_back(name + "-");
}

asio::awaitable<void> writer(AsyncRwLock<int>& lock, Journal& journal, std::string name) {
  auto guard = co_await lock.write();
  journal.events.push_back(name + "+");
  ++*guard;
  journal.events.push_back(name + "-");
}

// The wrapped task starts only when it is awaited here, so its lock request comes after the delay
// and not at spawn time.
asio::awaitable<void> delayed(std::chrono::milliseconds delay, asio::awaitable<void> task) {
  asio::steady_timer timer(co_await asio::this_coro::executor, delay);
  co_await timer.async_wait(asio::use_awaitable);
  co_await std::move(task);
}

TEST(AsyncRwLock, AWaitingWriterHoldsBackReadersThatArriveAfterIt) {
  asio::io_context io;
  AsyncRwLock<int> lock(0);
  Journal journal;
  asio::co_spawn(io, reader(lock, journal, "r1", 50ms), asio::detached);
  asio::co_spawn(io, delayed(10ms, writer(lock, journal, "w")), asio::detached);
  // r2 arrives at 20ms while r1 still reads, so letting it in beside r1 would put r2+ before w+.
  asio::co_spawn(io, delayed(20ms, reader(lock, journal, "r2", 1ms)), asio::detached);
  io.run();
  EXPECT_EQ(journal.events, (std::vector<std::string>{"r1+", "r1-", "w+", "w-", "r2+", "r2-"}));
  // Only the one writer incremented the value, from 0 to 1.
  EXPECT_EQ(lock.unshared(), 1);
}

TEST(AsyncRwLock, ReadersShareTheLock) {
  asio::io_context io;
  AsyncRwLock<int> lock(0);
  Journal journal;
  asio::co_spawn(io, reader(lock, journal, "a", 30ms), asio::detached);
  // b arrives at 5ms while a holds the lock until 30ms, so b's notes fall inside a's.
  asio::co_spawn(io, delayed(5ms, reader(lock, journal, "b", 1ms)), asio::detached);
  io.run();
  EXPECT_EQ(journal.events, (std::vector<std::string>{"a+", "b+", "b-", "a-"}));
}

TEST(AsyncRwLock, WritersAreServedInArrivalOrder) {
  asio::io_context io;
  AsyncRwLock<int> lock(0);
  Journal journal;
  asio::co_spawn(io, reader(lock, journal, "r", 30ms), asio::detached);
  for (int i = 0; i < 5; ++i) {
    // Writers arrive at 2, 4, 6, 8 and 10ms, all while r holds the lock until 30ms, so they queue
    // and must be granted in that order.
    asio::co_spawn(io,
                   delayed(std::chrono::milliseconds(2 + i * 2),
                           writer(lock, journal, "w" + std::to_string(i))),
                   asio::detached);
  }
  io.run();
  std::vector<std::string> expected{"r+", "r-"};
  for (int i = 0; i < 5; ++i) {
    expected.push_back("w" + std::to_string(i) + "+");
    expected.push_back("w" + std::to_string(i) + "-");
  }
  EXPECT_EQ(journal.events, expected);
}

}  // namespace
}  // namespace tervalo
