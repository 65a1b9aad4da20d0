#pragma once
// Printing from the page. The web view's own answer to window.print(), and its print operation's
// dialog, close as "cancelled" at once in this window, so the page's print request is taken
// over here: the host asks where to print with GTK's print dialog on the main window, then has
// the web view print its main frame there. The page puts what it wants printed into its main
// document for that reason.
#include <webkit/webkit.h>

namespace tervalo::shell {

void handle_print_requests(WebKitWebView* view);

}  // namespace tervalo::shell
