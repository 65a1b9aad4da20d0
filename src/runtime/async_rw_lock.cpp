/*
 * Implements the fair gate behind AsyncRwLock. An acquiring coroutine is suspended and queued with
 * a wake-up, then grant_locked drains the queue from its head, and every release drains it again.
 * Wake-ups are gathered under the mutex but run after it is released, each posting the resumption
 * to the coroutine's own executor.
 */
#include "runtime/async_rw_lock.hpp"

namespace tervalo {

asio::awaitable<void> FairRwGate::acquire(bool exclusive) {
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
      [this, exclusive](auto handler) {
        auto executor = asio::get_associated_executor(handler);
        // Posting instead of calling the handler keeps the resumption off the stack of whichever
        // call granted the lock.
        auto wake = [executor, handler = std::move(handler)]() mutable {
          asio::post(executor, std::move(handler));
        };
        std::vector<std::move_only_function<void()>> ready;
        {
          std::lock_guard lock(mutex_);
          queue_.push_back(Waiter{exclusive, std::move(wake)});
          // Granting right after queueing lets an uncontended acquire finish at once, and a waiter
          // is granted only once everyone ahead of it has been.
          ready = grant_locked();
        }
        for (auto& w : ready) w();
      },
      asio::use_awaitable);
}

void FairRwGate::release_shared() {
  std::vector<std::move_only_function<void()>> ready;
  {
    std::lock_guard lock(mutex_);
    --readers_;
    ready = grant_locked();
  }
  for (auto& w : ready) w();
}

void FairRwGate::release_exclusive() {
  std::vector<std::move_only_function<void()>> ready;
  {
    std::lock_guard lock(mutex_);
    writer_ = false;
    ready = grant_locked();
  }
  for (auto& w : ready) w();
}

std::vector<std::move_only_function<void()>> FairRwGate::grant_locked() {
  std::vector<std::move_only_function<void()>> ready;
  while (!queue_.empty() && !writer_) {
    Waiter& head = queue_.front();
    if (head.exclusive) {
      // A writer at the head waits for current readers and holds back everyone behind it. With one
      // reader holding and the queue [writer, reader], the loop stops here. On that reader's
      // release readers_ is 0, so the writer is granted and writer_ ends the loop before the
      // second reader.
      if (readers_ != 0) break;
      writer_ = true;
    } else {
      // Consecutive readers at the head are all granted in one pass.
      ++readers_;
    }
    ready.push_back(std::move(head.wake));
    queue_.pop_front();
  }
  return ready;
}

}  // namespace tervalo
