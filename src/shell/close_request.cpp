#include "shell/close_request.hpp"

namespace tervalo::shell {
namespace {

struct Closing {
  MainWindow* main;
  bool page_told = false;
  bool page_done = false;
};

// Runs once: when the page's handlers finished or the wait ran out, whichever comes first.
void close_now(Closing* closing) {
  if (closing->page_done) return;
  closing->page_done = true;
  gtk_window_close(closing->main->window);
}

gboolean on_wait_over(gpointer data) {
  close_now(static_cast<Closing*>(data));
  return G_SOURCE_REMOVE;
}

// A second request while the page is still busy changes nothing: the wait is short.
gboolean on_close_request(GtkWindow*, gpointer data) {
  auto* closing = static_cast<Closing*>(data);
  if (closing->page_done) return FALSE;
  if (closing->page_told) return TRUE;
  closing->page_told = true;
  g_timeout_add(kWindowClosingWaitMs, on_wait_over, closing);
  closing->main->events.emit_and_wait(kWindowClosingEvent, json::Value(nullptr),
                                      [closing] { close_now(closing); });
  return TRUE;
}

}  // namespace

void let_page_finish_before_closing(MainWindow* main) {
  auto* closing = new Closing{main};  // lives until the process ends, as the window does
  g_signal_connect(main->window, "close-request", G_CALLBACK(on_close_request), closing);
}

}  // namespace tervalo::shell
