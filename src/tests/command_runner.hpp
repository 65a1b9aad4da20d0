#pragma once
// Runs the page's commands through the real dispatcher against one shared state, as the program
// does: every command of a test sees the accounts that the commands before it added.
#include <future>
#include <string>
#include <string_view>

#include "bridge/bridge_state.hpp"
#include "runtime/runtime.hpp"

namespace tervalo::testing {

class CommandRunner {
 public:
  // The state is built from the account store under the XDG_DATA_HOME in force now.
  CommandRunner();
  CommandRunner(const CommandRunner&) = delete;
  CommandRunner& operator=(const CommandRunner&) = delete;

  // The answer as JSON text, or "error: " and the error text.
  std::string invoke(std::string_view name, std::string_view args_json);
  // Starts the command without waiting, for commands that must overlap.
  std::future<std::string> start(std::string_view name, std::string_view args_json);
  // Adds an account with imap_add_account (`config_json` is its record) and answers its id;
  // empty, with a test failure, when it was refused.
  std::string add_account(std::string_view config_json);

  BridgeState& state() { return state_; }
  Runtime& runtime() { return runtime_; }

 private:
  Runtime runtime_{2, 2};
  BridgeState state_;
};

}  // namespace tervalo::testing
