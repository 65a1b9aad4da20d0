#include "bridge/imap_adapter/sync/account_tasks.hpp"

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>

#include "runtime/runtime.hpp"

namespace tervalo {

// A task runs on a strand of its own, so that the stop request, delivered on that strand,
// never races with the task's own steps.
struct AccountTasks::Control {
  explicit Control(asio::strand<asio::any_io_executor> task_strand)
      : strand(std::move(task_strand)) {}
  asio::strand<asio::any_io_executor> strand;
  asio::cancellation_signal signal;
};

void AccountTasks::request_stop(std::shared_ptr<Control> control) {
  asio::post(control->strand,
             [control] { control->signal.emit(asio::cancellation_type::terminal); });
}

void AccountTasks::start(Runtime& runtime, const std::string& account_id,
                         asio::awaitable<void> task) {
  std::lock_guard lock(mutex_);
  if (auto running = tasks_.find(account_id); running != tasks_.end()) {
    request_stop(running->second);
  }
  auto control = std::make_shared<Control>(asio::make_strand(runtime.executor()));
  // The handler keeps the control (and so the signal its slot belongs to) alive to the end.
  asio::co_spawn(
      control->strand, std::move(task),
      asio::bind_cancellation_slot(control->signal.slot(), [control](std::exception_ptr) {}));
  tasks_.insert_or_assign(account_id, std::move(control));
}

void AccountTasks::stop(const std::string& account_id) {
  std::lock_guard lock(mutex_);
  auto running = tasks_.find(account_id);
  if (running == tasks_.end()) return;
  request_stop(std::move(running->second));
  tasks_.erase(running);
}

bool AccountTasks::has_task(const std::string& account_id) const {
  std::lock_guard lock(mutex_);
  return tasks_.contains(account_id);
}

}  // namespace tervalo
