// tervalo-invoke NAME 'JSON-ARGS': runs one command through the program's own dispatcher, with
// the same folders and credential store, and prints the JSON answer or "error: TEXT" (exit 1).
#include <future>
#include <iostream>
#include <string>

#include "bridge/startup.hpp"
#include "dispatch/invoke_handler.hpp"
#include "json/json_parse.hpp"
#include "json/json_write.hpp"
#include "platform/app_log.hpp"
#include "runtime/runtime.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: tervalo-invoke NAME ['JSON-ARGS']\n";
    return 2;
  }
  // A log of its own: the program may be running, and its log must not be emptied.
  tervalo::use_log_file_name(tervalo::kInvokerLogFileName);
  const std::string name = argv[1];
  auto args = tervalo::json::parse(argc == 3 ? argv[2] : "{}");
  if (!args) {
    std::cerr << "error: arguments are no JSON: " << args.error() << "\n";
    return 2;
  }

  tervalo::Runtime runtime;
  tervalo::BridgeState state = tervalo::make_bridge_state(runtime);
  tervalo::CommandContext context{state, runtime};

  std::promise<tervalo::CommandResult> answer;
  const bool handled = tervalo::invoke_handler(
      context, name, std::move(*args),
      [&answer](tervalo::CommandResult result) { answer.set_value(std::move(result)); });
  if (!handled) {
    std::cout << "error: " << tervalo::command_not_found_text(name) << "\n";
    return 1;
  }
  tervalo::CommandResult result = answer.get_future().get();
  runtime.stop();
  if (!result) {
    std::cout << "error: " << result.error() << "\n";
    return 1;
  }
  std::cout << (result->has_value() ? tervalo::json::write(**result) : "null") << "\n";
  return 0;
}
