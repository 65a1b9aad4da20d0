#pragma once
// Closing the window ends the program, and with it the page: nothing the page sends while it is
// being unloaded is sure to reach a server before the process is gone. So a close request first
// tells the page (event "window-closing") and closes the window once the page's handlers have
// finished, or after a short wait should they hang.
#include "shell/main_window.hpp"

namespace tervalo::shell {

inline constexpr const char* kWindowClosingEvent = "window-closing";
inline constexpr unsigned kWindowClosingWaitMs = 5000;

void let_page_finish_before_closing(MainWindow* main);

}  // namespace tervalo::shell
