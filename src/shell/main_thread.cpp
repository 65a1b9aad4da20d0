/*
 * Moves the work to the heap so that GLib can own it: the source callback runs it once, and the
 * destroy notifier frees it whether or not it ran.
 */
#include "shell/main_thread.hpp"

#include <glib.h>

namespace tervalo::shell {

void run_on_main_thread(std::function<void()> work) {
  auto* job = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Removing the source after one run makes the work run exactly once.
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tervalo::shell
