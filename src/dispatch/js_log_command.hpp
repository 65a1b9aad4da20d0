#pragma once
#include "commands/command.hpp"

namespace tervalo {

// Writes one log line with the page's level as category; answers nothing, always.
CommandResult js_log(const CommandArgs& args);

}  // namespace tervalo
