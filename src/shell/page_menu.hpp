#pragma once
// The web view's own right-click menu, cut down to what belongs in an application window:
// editing (cut, copy, paste and their kin), copying a link or picture, and spelling where the
// web view offers it. Navigation (back, forward, stop, reload, opening links or pictures,
// downloading) is never offered: the page is the whole application, and going back would move
// between its views behind its back.
#include <webkit/webkit.h>

namespace tervalo::shell {

void offer_editing_menu_only(WebKitWebView* view);

}  // namespace tervalo::shell
