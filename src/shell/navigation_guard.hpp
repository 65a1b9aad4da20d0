#pragma once
// The window shows the embedded application and nothing else: its top frame never leaves the
// embedded origin, and no other window is opened. Web, mail and telephone links that the user
// follows go to the system's default program instead.
#include <webkit/webkit.h>

namespace tervalo::shell {

void guard_navigation(WebKitWebView* view);

}  // namespace tervalo::shell
