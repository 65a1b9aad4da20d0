#pragma once
// Builds the application context on a thread of its own with an 8 MiB stack and waits for it.
#include <expected>
#include <string>

#include "dispatch/app_context.hpp"

namespace tervalo::shell {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// The error is the system's reason why the thread could not be started. A failure while the
// context is built on the thread ends the process with status 101.
std::expected<AppContext, std::string> build_app_context_on_own_thread(
    const EmbeddedFileTable& files);

}  // namespace tervalo::shell
