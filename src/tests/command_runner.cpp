/*
 * Runs commands through invoke_handler against the one BridgeState built at construction, and
 * gives each answer as a future of text. start parses the arguments and hands the dispatcher a
 * callback that holds a shared promise. Bad JSON or an unknown command is reported both as a test
 * failure and as an "error: " answer. invoke waits on start's future, and add_account wraps the
 * record as {"config": ...} and reads "id" from the answer.
 */
#include "tests/command_runner.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "bridge/startup.hpp"
#include "dispatch/invoke_handler.hpp"
#include "json/json_parse.hpp"
#include "json/json_write.hpp"

namespace tervalo::testing {

// runtime_ is declared before state_, so it is already built when make_bridge_state receives it.
CommandRunner::CommandRunner() : state_(make_bridge_state(runtime_)) {}

std::future<std::string> CommandRunner::start(std::string_view name, std::string_view args_json) {
  // The promise is shared so that the callback can still fulfil it after start has returned.
  auto answer = std::make_shared<std::promise<std::string>>();
  auto future = answer->get_future();
  auto args = json::parse(args_json);
  if (!args) {
    ADD_FAILURE() << "arguments are no JSON: " << args_json;
    answer->set_value("error: arguments are no JSON");
    return future;
  }
  CommandContext context{state_, runtime_};
  const bool handled =
      invoke_handler(context, name, std::move(*args), [answer](CommandResult result) {
        if (!result) return answer->set_value("error: " + result.error());
        answer->set_value(result->has_value() ? json::write(**result) : "null");
      });
  if (!handled) {
    ADD_FAILURE() << "no such command: " << name;
    answer->set_value("error: no such command");
  }
  return future;
}

std::string CommandRunner::invoke(std::string_view name, std::string_view args_json) {
  return start(name, args_json).get();
}

std::string CommandRunner::add_account(std::string_view config_json) {
  const std::string answer =
      invoke("imap_add_account", R"({"config":)" + std::string(config_json) + "}");
  auto parsed = json::parse(answer);
  if (!parsed || !parsed->is_object() || parsed->find("id") == nullptr) {
    ADD_FAILURE() << "imap_add_account answered " << answer;
    return {};
  }
  return parsed->find("id")->as_string();
}

}  // namespace tervalo::testing
