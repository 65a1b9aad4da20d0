// The desktop program: the log, the runtime, the shared state, the application context and the
// window, in this order. Start-up failures end the process with status 101.
#include <cstdio>
#include <string>

#include "bridge/startup.hpp"
#include "embedded/app_file_table.hpp"
#include "platform/app_log.hpp"
#include "runtime/runtime.hpp"
#include "shell/app_context_thread.hpp"
#include "shell/desktop_application.hpp"

namespace {

constexpr int kFatalStatus = 101;

int fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return kFatalStatus;
}

}  // namespace

int main() {
  tervalo::write_log_line("SYSTEM", "tervalo-all Desktop starting");
  tervalo::Runtime runtime;
  tervalo::BridgeState state = tervalo::make_bridge_state(runtime);

  auto context = tervalo::shell::build_app_context_on_own_thread(tervalo::app_file_table());
  if (!context) return fatal("unable to create thread with 8MiB stack: " + context.error());

  auto ran = tervalo::shell::run_desktop_application(*context, std::move(state), runtime);
  if (!ran) return fatal("error while running tervalo-all: " + ran.error());
  return 0;
}
