#pragma once
// What a command of the page bridge is: its name, its arguments by key and kind, and a body
// that runs either as a task on the runtime or as a job on the blocking pool.
#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/bridge_state.hpp"
#include "json/json_value.hpp"

namespace tervalo {

class Runtime;

enum class ArgKind {
  text,            // a JSON string
  optional_text,   // a JSON string, or null / absent
  text_list,       // a JSON array of strings
  optional_whole,  // an integer 0..4294967295, or null / absent
  json_value,      // any JSON value, null included; the command reads it itself
};

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
};

// The arguments after extraction, already of their declared kinds.
class CommandArgs {
 public:
  using Slot = std::variant<std::monostate, std::string, std::vector<std::string>, std::uint32_t,
                            json::Value>;

  const std::string& text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  const std::vector<std::string>& text_list(std::string_view key) const;
  std::optional<std::uint32_t> optional_whole(std::string_view key) const;
  const json::Value& value(std::string_view key) const;

  void set(std::string_view key, Slot slot) {
    slots_.insert_or_assign(std::string(key), std::move(slot));
  }

 private:
  const Slot& slot(std::string_view key) const;
  std::map<std::string, Slot, std::less<>> slots_;
};

// A command's outcome: a value, nothing (the page receives null), or an error text.
using CommandValue = std::optional<json::Value>;
using CommandResult = std::expected<CommandValue, std::string>;

struct CommandContext {
  BridgeState state;
  Runtime& runtime;
};

using AsyncCommandBody = asio::awaitable<CommandResult> (*)(CommandContext&, const CommandArgs&);
using BlockingCommandBody = CommandResult (*)(const CommandArgs&);

struct CommandSpec {
  std::string_view name;
  std::span<const ArgSpec> args;
  std::variant<AsyncCommandBody, BlockingCommandBody> body;
};

}  // namespace tervalo
