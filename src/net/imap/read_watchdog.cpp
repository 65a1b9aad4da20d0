#include "net/imap/read_watchdog.hpp"

#include <sys/socket.h>

#include <asio/steady_timer.hpp>
#include <atomic>
#include <mutex>

namespace tervalo::imap {

struct ReadWatchdog::State {
  State(const asio::any_io_executor& executor, int descriptor)
      : timer(executor), socket(descriptor) {}

  // The timer and the socket are touched under the mutex only: the timer wakes on any worker.
  std::mutex mutex;
  asio::steady_timer timer;
  int socket;
  bool stopped = false;
  // Changed under the mutex, read without it by a starting read.
  std::atomic<bool> timer_waiting{false};

  std::atomic<bool> reading{false};
  std::atomic<Clock::rep> deadline{0};
  std::atomic<bool> expired{false};
};

ReadWatchdog::ReadWatchdog(const asio::any_io_executor& executor, int socket)
    : state_(std::make_shared<State>(executor, socket)) {}

ReadWatchdog::~ReadWatchdog() {
  stop();
}

void ReadWatchdog::read_started(Clock::time_point deadline) {
  state_->deadline.store(deadline.time_since_epoch().count());
  state_->reading.store(true);
  // A timer wait that is already running wakes no later than this deadline, as deadlines only
  // move forward, and then waits on for the rest.
  if (state_->timer_waiting.load()) return;
  std::lock_guard lock(state_->mutex);
  if (!state_->timer_waiting.load() && !state_->stopped) watch(state_);
}

void ReadWatchdog::read_ended() {
  state_->reading.store(false);
}

bool ReadWatchdog::expired() const {
  return state_->expired.load();
}

void ReadWatchdog::stop() {
  std::lock_guard lock(state_->mutex);
  state_->stopped = true;
  state_->timer.cancel();
}

// Called with the mutex held.
void ReadWatchdog::watch(const std::shared_ptr<State>& state) {
  state->timer_waiting.store(true);
  state->timer.expires_at(Clock::time_point(Clock::duration(state->deadline.load())));
  state->timer.async_wait([state](const std::error_code&) {
    std::lock_guard lock(state->mutex);
    state->timer_waiting.store(false);
    // A read that starts from here on finds no timer waiting and starts one; a read that
    // started before is seen here.
    if (state->stopped || !state->reading.load()) return;
    const Clock::time_point deadline(Clock::duration(state->deadline.load()));
    if (Clock::now() < deadline) {
      watch(state);
      return;
    }
    state->expired.store(true);
    ::shutdown(state->socket, SHUT_RDWR);
  });
}

}  // namespace tervalo::imap
