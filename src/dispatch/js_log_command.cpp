/*
 * Writes the page's level and message as one log line, answering empty.
 */
#include "dispatch/js_log_command.hpp"

#include "platform/app_log.hpp"

namespace tervalo {

CommandResult js_log(const CommandArgs& args) {
  write_log_line(args.text("level"), args.text("msg"));
  return CommandValue{};
}

}  // namespace tervalo
