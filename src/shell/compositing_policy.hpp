#pragma once
// How the web view draws: with accelerated compositing only when the display's OpenGL renderer
// is a graphics card. Under a software renderer (a virtual X server, a machine without a GPU
// driver) compositing brings no speed, costs the shader compilation of the first start (well over
// a second) and about twice the memory, so the page is drawn without it.
#include <webkit/webkit.h>

namespace tervalo::shell {

// Sets the view's hardware-acceleration policy to "never" when the default display has no GL
// context at all or a software one; leaves WebKit's default otherwise.
void choose_compositing(WebKitWebView* view);

}  // namespace tervalo::shell
