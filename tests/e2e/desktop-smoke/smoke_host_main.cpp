// The desktop smoke test's host: the program's start-up with the smoke test's pages built in,
// plus one test-only addition: every line of standard input is sent on the mail-event channel,
// as an INBOX watcher would send an ImapEvent text.
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "embedded/app_file_table.hpp"
#include "main/app_log.hpp"
#include "main/startup.hpp"
#include "runtime/runtime.hpp"
#include "shell/app_context_thread.hpp"
#include "shell/desktop_application.hpp"

namespace {

void feed_events_from_stdin(tervalo::BroadcastSender<std::string> sender) {
  std::thread([sender]() mutable {
    std::string line;
    while (std::getline(std::cin, line)) sender.send(line);
  }).detach();
}

int fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 101;
}

}  // namespace

int main() {
  tervalo::write_log_line("SYSTEM", "tervalo-all Desktop starting");
  tervalo::Runtime runtime;
  tervalo::BridgeState state = tervalo::make_bridge_state(runtime);
  feed_events_from_stdin(state.event_sender);

  auto context = tervalo::shell::build_app_context_on_own_thread(tervalo::app_file_table());
  if (!context) return fatal("unable to create thread with 8MiB stack: " + context.error());
  auto ran = tervalo::shell::run_desktop_application(*context, std::move(state), runtime);
  if (!ran) return fatal("error while running tervalo-all: " + ran.error());
  return 0;
}
