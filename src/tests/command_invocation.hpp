#pragma once
// Runs one command through the real dispatcher, as the page would, and waits for its answer.
#include <string_view>

#include "commands/command.hpp"

namespace tervalo::testing {

// args_json is the page's argument object as JSON text.
CommandResult invoke_command(std::string_view name, std::string_view args_json);

}  // namespace tervalo::testing
