#pragma once
// GTK and WebKit objects may only be touched on the thread that runs the GTK main loop; work
// that starts on a runtime thread hops over with this.
#include <functional>

namespace tervalo::shell {

// Runs `work` on the GTK main loop's thread: at once when called there, otherwise from the loop.
// Work queued after the loop has ended never runs.
void run_on_main_thread(std::function<void()> work);

}  // namespace tervalo::shell
