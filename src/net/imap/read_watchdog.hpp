#pragma once
// The progress limit on the reads of one connection, at no timer operation per read: a read
// only moves the limit forward, and one timer wait, re-armed when it wakes before the limit,
// shuts the socket down once a read has waited past it. A shut-down socket fails the read
// wherever it is, even between two steps of the TLS layer, and the call is safe from the
// thread the timer wakes on.
#include <asio/any_io_executor.hpp>
#include <chrono>
#include <memory>

namespace tervalo::imap {

class ReadWatchdog {
 public:
  using Clock = std::chrono::steady_clock;

  // `socket` is the connection's descriptor; it must stay open until stop().
  ReadWatchdog(const asio::any_io_executor& executor, int socket);
  ~ReadWatchdog();
  ReadWatchdog(const ReadWatchdog&) = delete;
  ReadWatchdog& operator=(const ReadWatchdog&) = delete;

  // A read starts waiting; the socket is shut down if it is still waiting at `deadline`.
  // Deadlines never move backwards from one read to the next.
  void read_started(Clock::time_point deadline);
  void read_ended();

  // True once the watchdog has shut the socket down.
  bool expired() const;

  // Before the socket closes: the watchdog never touches it again.
  void stop();

 private:
  struct State;
  static void watch(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
};

}  // namespace tervalo::imap
