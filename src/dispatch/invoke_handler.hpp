#pragma once
// The dispatcher of the page's named commands: it matches the name, extracts the arguments by
// key and kind, and runs the command as a task of its own, answering exactly once.
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "commands/command.hpp"
#include "json/json_value.hpp"

namespace tervalo {

// The page may send raw bytes instead of a JSON object of arguments.
struct RawBytesPayload {};
using CommandPayload = std::variant<json::Value, RawBytesPayload>;

// Called exactly once per handled request, on a runtime thread.
using CommandReply = std::function<void(CommandResult)>;

// The 31 commands, in one table.
std::span<const CommandSpec> command_table();
const CommandSpec* find_command(std::string_view name);

// Starts the command's task and answers true, or answers false for a name that is no command
// (the caller then replies with command_not_found_text).
bool invoke_handler(const CommandContext& context, std::string_view name, CommandPayload payload,
                    CommandReply reply);

std::string command_not_found_text(std::string_view name);

// Reads the arguments in declaration order; the first failure is the answer.
std::expected<CommandArgs, std::string> extract_command_args(std::string_view command,
                                                             std::span<const ArgSpec> specs,
                                                             const CommandPayload& payload);

}  // namespace tervalo
