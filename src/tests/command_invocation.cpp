#include "tests/command_invocation.hpp"

#include <openssl/ssl.h>

#include <future>
#include <stdexcept>
#include <string>

#include "dispatch/invoke_handler.hpp"
#include "json/json_parse.hpp"
#include "runtime/runtime.hpp"

namespace tervalo::testing {

CommandResult invoke_command(std::string_view name, std::string_view args_json) {
  // OpenSSL's exit-time cleanup forgets the state of threads that still run then. Set up first,
  // it is cleaned up last, after the runtime below has joined its threads.
  static const bool tls_ready = OPENSSL_init_ssl(0, nullptr) == 1;
  static Runtime runtime(2, 4);
  if (!tls_ready) throw std::runtime_error("OpenSSL cannot be set up");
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
