#pragma once
// The long-lived background task of each account (its sync pass and INBOX watcher). At most
// one task runs per account: starting another stops the one before, and removing an account
// stops its task, so a watcher never goes on with a removed account or an old password.
#include <asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tervalo {

class Runtime;

class AccountTasks {
 public:
  // Tasks still running when the registry goes are abandoned with the runtime.
  AccountTasks() = default;
  AccountTasks(const AccountTasks&) = delete;
  AccountTasks& operator=(const AccountTasks&) = delete;

  // Stops the account's task, if any, and runs `task` in its place on the runtime. The task
  // ends at its next wait once stopped: every wait after the stop fails.
  void start(Runtime& runtime, const std::string& account_id, asio::awaitable<void> task);
  // Stops the account's task; nothing when it has none.
  void stop(const std::string& account_id);
  // Whether a task was started for the account and not stopped since (it may have ended).
  bool has_task(const std::string& account_id) const;

 private:
  struct Control;
  static void request_stop(std::shared_ptr<Control> control);

  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<Control>> tasks_;
};

}  // namespace tervalo
