#pragma once
// A multi-consumer broadcast channel with a fixed capacity. A send never waits: it overwrites
// the oldest slot, and a receiver that fell further behind than the capacity learns how many
// texts it lost ("lagged") before it continues with the oldest one still held.
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace tervalo {

struct ChannelLagged {
  std::uint64_t lost;
};
struct ChannelClosed {};

template <class T>
using ChannelReceive = std::variant<T, ChannelLagged, ChannelClosed>;

namespace detail {

template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t cap) : capacity(cap) {}
  std::mutex mutex;
  const std::size_t capacity;
  std::deque<T> slots;          // the newest `capacity` texts
  std::uint64_t first_seq = 0;  // sequence number of slots.front()
  std::uint64_t next_seq = 0;   // sequence number the next send gets
  std::size_t senders = 0;
  std::size_t receivers = 0;
  std::vector<std::move_only_function<void()>> waiting;  // receivers blocked in receive()

  // Takes the waiters under the lock; they are woken outside it.
  std::vector<std::move_only_function<void()>> take_waiting() {
    std::vector<std::move_only_function<void()>> taken;
    taken.swap(waiting);
    return taken;
  }
};

}  // namespace detail

template <class T>
class BroadcastReceiver;

template <class T>
class BroadcastSender {
 public:
  BroadcastSender(const BroadcastSender& other) : state_(other.state_) { add_sender(); }
  BroadcastSender(BroadcastSender&& other) noexcept : state_(std::move(other.state_)) {}
  BroadcastSender& operator=(const BroadcastSender&) = delete;
  ~BroadcastSender() {
    if (!state_) return;
    std::vector<std::move_only_function<void()>> wake;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) wake = state_->take_waiting();
    }
    for (auto& w : wake) w();
  }

  // False when no receiver exists; the value is then lost.
  bool send(T value) {
    std::vector<std::move_only_function<void()>> wake;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->receivers == 0) return false;
      state_->slots.push_back(std::move(value));
      ++state_->next_seq;
      if (state_->slots.size() > state_->capacity) {
        state_->slots.pop_front();
        ++state_->first_seq;
      }
      wake = state_->take_waiting();
    }
    for (auto& w : wake) w();
    return true;
  }

  // A receiver that sees only what is sent from now on.
  BroadcastReceiver<T> subscribe() const { return BroadcastReceiver<T>(state_); }

  static std::pair<BroadcastSender, BroadcastReceiver<T>> create(std::size_t capacity) {
    auto state = std::make_shared<detail::ChannelState<T>>(capacity);
    BroadcastSender sender(state);
    BroadcastReceiver<T> receiver(state);
    return {std::move(sender), std::move(receiver)};
  }

 private:
  explicit BroadcastSender(std::shared_ptr<detail::ChannelState<T>> state)
      : state_(std::move(state)) {
    add_sender();
  }
  void add_sender() {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class BroadcastReceiver {
 public:
  BroadcastReceiver(BroadcastReceiver&& other) noexcept
      : state_(std::move(other.state_)), next_(other.next_) {}
  BroadcastReceiver& operator=(BroadcastReceiver&&) = delete;
  BroadcastReceiver(const BroadcastReceiver&) = delete;
  ~BroadcastReceiver() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    --state_->receivers;
  }

  // Waits for the next text, a gap report or the end of the channel. One task per receiver.
  asio::awaitable<ChannelReceive<T>> receive() {
    for (;;) {
      if (auto ready = try_receive()) co_return std::move(*ready);
      co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
          [this](auto handler) {
            auto executor = asio::get_associated_executor(handler);
            auto wake = [executor, handler = std::move(handler)]() mutable {
              asio::post(executor, std::move(handler));
            };
            std::unique_lock lock(state_->mutex);
            if (has_news_locked()) {
              lock.unlock();
              wake();
            } else {
              state_->waiting.emplace_back(std::move(wake));
            }
          },
          asio::use_awaitable);
    }
  }

  // The next result if one is ready now.
  std::optional<ChannelReceive<T>> try_receive() {
    std::lock_guard lock(state_->mutex);
    if (next_ < state_->first_seq) {
      const std::uint64_t lost = state_->first_seq - next_;
      next_ = state_->first_seq;
      return ChannelReceive<T>(ChannelLagged{lost});
    }
    if (next_ < state_->next_seq) {
      T value = state_->slots[next_ - state_->first_seq];
      ++next_;
      return ChannelReceive<T>(std::move(value));
    }
    if (state_->senders == 0) return ChannelReceive<T>(ChannelClosed{});
    return std::nullopt;
  }

 private:
  friend class BroadcastSender<T>;
  explicit BroadcastReceiver(std::shared_ptr<detail::ChannelState<T>> state)
      : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->receivers;
    next_ = state_->next_seq;
  }
  bool has_news_locked() const { return next_ < state_->next_seq || state_->senders == 0; }

  std::shared_ptr<detail::ChannelState<T>> state_;
  std::uint64_t next_ = 0;
};

}  // namespace tervalo
