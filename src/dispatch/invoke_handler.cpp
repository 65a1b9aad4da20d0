/*
 * Turns a page request into a command run: the name is looked up in the command table, and the
 * payload's members are converted by each declared key and kind into typed arguments. The command
 * then runs as a spawned coroutine that replies exactly once. Argument errors are replied before
 * any body runs. Async bodies are awaited on the runtime, while blocking bodies go through
 * run_blocking so they never hold a runtime thread.
 */
#include "dispatch/invoke_handler.hpp"

#include <algorithm>

#include "json/json_describe.hpp"
#include "runtime/runtime.hpp"

namespace tervalo {
namespace {

// Every extraction error is wrapped in this form; for example, key "msg" and command "js_log" give
// "invalid args `msg` for command `js_log`: " followed by the reason.
std::string args_error(std::string_view key, std::string_view command, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

std::expected<CommandArgs::Slot, std::string> convert(ArgKind kind, const json::Value* member) {
  // A member that is present but JSON null counts as not given; only the optional kinds use this,
  // while required kinds pass null on to the converter, which rejects it as "invalid type: null".
  const bool given = member != nullptr && !member->is_null();
  switch (kind) {
    case ArgKind::text:
      // Required kinds dereference `member` directly; extract_command_args has already refused a
      // missing key for every kind that `optional` does not name.
      return json::to_string_arg(*member);
    case ArgKind::optional_text:
      if (!given) return CommandArgs::Slot{};
      return json::to_string_arg(*member);
    case ArgKind::text_list:
      return json::to_string_list(*member);
    case ArgKind::optional_whole:
      if (!given) return CommandArgs::Slot{};
      return json::to_u32(*member);
    case ArgKind::json_value:
      return *member;
  }
  // Reached only for an ArgKind value outside the listed cases, which then yields an empty slot.
  return CommandArgs::Slot{};
}

bool optional(ArgKind kind) {
  return kind == ArgKind::optional_text || kind == ArgKind::optional_whole;
}

// The context, payload and reply are taken by value so that they live in the coroutine frame. The
// spec is held by reference across suspensions, so the table it points into must outlive the task.
asio::awaitable<void> run_command(CommandContext context, const CommandSpec& spec,
                                  CommandPayload payload, CommandReply reply) {
  auto args = extract_command_args(spec.name, spec.args, payload);
  if (!args) {
    reply(std::unexpected(std::move(args.error())));
    co_return;
  }
  CommandResult result;
  if (const auto* async_body = std::get_if<AsyncCommandBody>(&spec.body)) {
    result = co_await (*async_body)(context, *args);
  } else {
    // Built before the co_await: see run_blocking on lambdas inside co_await expressions.
    auto job = [blocking_body = std::get<BlockingCommandBody>(spec.body),
                extracted = std::move(*args)]() { return blocking_body(extracted); };
    result = co_await context.runtime.run_blocking(std::move(job));
  }
  reply(std::move(result));
}

}  // namespace

// Used by the caller when invoke_handler returns false, for example "Command JS_LOG not found".
std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

// Linear, exact, case-sensitive comparison; the returned pointer aims into the table's storage,
// and null means no command has that name.
const CommandSpec* find_command(std::string_view name) {
  const auto table = command_table();
  const auto it = std::find_if(table.begin(), table.end(),
                               [name](const CommandSpec& spec) { return spec.name == name; });
  return it == table.end() ? nullptr : &*it;
}

std::expected<CommandArgs, std::string> extract_command_args(std::string_view command,
                                                             std::span<const ArgSpec> specs,
                                                             const CommandPayload& payload) {
  CommandArgs args;
  // Null here means a bytes payload. The bytes error is raised on the first declared key, so a
  // command that declares no arguments accepts bytes and gets empty args.
  const json::Value* object = std::get_if<json::Value>(&payload);
  for (const ArgSpec& spec : specs) {
    if (object == nullptr) {
      return std::unexpected(args_error(spec.key, command,
                                        "command " + std::string(command) +
                                            " expected a value for key " + std::string(spec.key) +
                                            " but the IPC call used a bytes payload"));
    }
    // Keys the spec does not declare are never looked at, so extra members in the object are
    // ignored.
    const json::Value* member = object->find(spec.key);
    if (member == nullptr && !optional(spec.kind)) {
      return std::unexpected(args_error(
          spec.key, command,
          "command " + std::string(command) + " missing required key " + std::string(spec.key)));
    }
    auto slot = convert(spec.kind, member);
    if (!slot) return std::unexpected(args_error(spec.key, command, slot.error()));
    // Optional kinds that were absent or null still store an empty slot, so the body can ask for
    // the key and receive "no value".
    args.set(spec.key, std::move(*slot));
  }
  return args;
}

// Returns as soon as the task is spawned; the reply is moved into the task and is not called when
// the name is unknown.
bool invoke_handler(const CommandContext& context, std::string_view name, CommandPayload payload,
                    CommandReply reply) {
  const CommandSpec* spec = find_command(name);
  if (spec == nullptr) return false;
  context.runtime.spawn(run_command(context, *spec, std::move(payload), std::move(reply)));
  return true;
}

}  // namespace tervalo
