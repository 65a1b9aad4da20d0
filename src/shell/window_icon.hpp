#pragma once
// The default window icon, for desktops that show one (X11; Wayland compositors take the icon
// from the desktop entry instead).
#include <gtk/gtk.h>

#include "dispatch/app_context.hpp"

namespace tervalo::shell {

// Shows `icon` for `window` once it has a surface. `icon` must outlive the window.
void show_window_icon(GtkWindow* window, const WindowIcon& icon);

}  // namespace tervalo::shell
