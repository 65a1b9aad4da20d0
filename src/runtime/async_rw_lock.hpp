#pragma once
// An asynchronous reader-writer lock around a value. Waiting tasks yield instead of blocking
// their thread, and waiters are served strictly in arrival order: a waiting writer holds back
// every reader that arrives after it, so account changes are never starved by mail commands.
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace tervalo {

class FairRwGate {
 public:
  asio::awaitable<void> acquire_shared() { co_await acquire(false); }
  asio::awaitable<void> acquire_exclusive() { co_await acquire(true); }
  void release_shared();
  void release_exclusive();

 private:
  struct Waiter {
    bool exclusive;
    std::move_only_function<void()> wake;
  };
  asio::awaitable<void> acquire(bool exclusive);
  // Grants the lock to the waiters at the head of the queue; called with the mutex held,
  // returns the wake-ups to run after it is released.
  std::vector<std::move_only_function<void()>> grant_locked();

  std::mutex mutex_;
  std::size_t readers_ = 0;
  bool writer_ = false;
  std::deque<Waiter> queue_;
};

template <class T>
class AsyncRwLock {
 public:
  template <class... Args>
  explicit AsyncRwLock(Args&&... args) : value_(std::forward<Args>(args)...) {}

  class ReadGuard {
   public:
    explicit ReadGuard(AsyncRwLock* lock) : lock_(lock) {}
    ReadGuard(ReadGuard&& o) noexcept : lock_(std::exchange(o.lock_, nullptr)) {}
    ReadGuard& operator=(ReadGuard&&) = delete;
    ~ReadGuard() {
      if (lock_) lock_->gate_.release_shared();
    }
    const T& operator*() const { return lock_->value_; }
    const T* operator->() const { return &lock_->value_; }

   private:
    AsyncRwLock* lock_;
  };

  class WriteGuard {
   public:
    explicit WriteGuard(AsyncRwLock* lock) : lock_(lock) {}
    WriteGuard(WriteGuard&& o) noexcept : lock_(std::exchange(o.lock_, nullptr)) {}
    WriteGuard& operator=(WriteGuard&&) = delete;
    ~WriteGuard() {
      if (lock_) lock_->gate_.release_exclusive();
    }
    T& operator*() const { return lock_->value_; }
    T* operator->() const { return &lock_->value_; }

   private:
    AsyncRwLock* lock_;
  };

  asio::awaitable<ReadGuard> read() {
    co_await gate_.acquire_shared();
    co_return ReadGuard(this);
  }
  asio::awaitable<WriteGuard> write() {
    co_await gate_.acquire_exclusive();
    co_return WriteGuard(this);
  }

  // Direct access for the single-threaded start-up, before the value is shared.
  T& unshared() { return value_; }

 private:
  FairRwGate gate_;
  T value_;
};

}  // namespace tervalo
