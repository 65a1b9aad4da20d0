#pragma once
// The framework's own commands that the page may call within the permission grant: the
// application's identity, event subscriptions and the opener.
#include "commands/command.hpp"
#include "dispatch/app_context.hpp"
#include "dispatch/invoke_handler.hpp"
#include "dispatch/permission_grant.hpp"
#include "shell/page_events.hpp"

namespace tervalo::shell {

// Runs a granted call on the GTK main thread and answers at once. A granted command that this
// host does not provide answers "Command <name> not found".
CommandResult run_framework_command(const FrameworkCommandCall& call, const CommandPayload& payload,
                                    const AppContext& context, PageEvents& events);

}  // namespace tervalo::shell
