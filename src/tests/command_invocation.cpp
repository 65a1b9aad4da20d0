#include "tests/command_invocation.hpp"

#include <future>
#include <stdexcept>
#include <string>

#include "json/json_parse.hpp"
#include "main/invoke_handler.hpp"
#include "runtime/runtime.hpp"

namespace tervalo::testing {

CommandResult invoke_command(std::string_view name, std::string_view args_json) {
  static Runtime runtime(2, 4);
  auto args = json::parse(args_json);
  if (!args) throw std::invalid_argument("arguments are no JSON: " + std::string(args_json));
  // A bare shared state: commands that need accounts set up their own.
  auto channel = BroadcastSender<std::string>::create(kEventChannelCapacity);
  CommandContext context{BridgeState{nullptr, std::move(channel.first)}, runtime};
  std::promise<CommandResult> answer;
  const bool handled =
      invoke_handler(context, name, std::move(*args),
                     [&answer](CommandResult result) { answer.set_value(std::move(result)); });
  if (!handled) throw std::invalid_argument("no such command: " + std::string(name));
  return answer.get_future().get();
}

}  // namespace tervalo::testing
