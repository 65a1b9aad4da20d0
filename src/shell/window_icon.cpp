#include "shell/window_icon.hpp"

namespace tervalo::shell {
namespace {

void on_realize(GtkWidget* window, gpointer data) {
  const auto& icon = *static_cast<const WindowIcon*>(data);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface == nullptr || !GDK_IS_TOPLEVEL(surface)) return;
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkTexture* texture = gdk_memory_texture_new(icon.width, icon.height, GDK_MEMORY_R8G8B8A8, pixels,
                                               static_cast<gsize>(icon.width) * 4);
  GList* textures = g_list_append(nullptr, texture);
  gdk_toplevel_set_icon_list(GDK_TOPLEVEL(surface), textures);
  g_list_free(textures);
  g_object_unref(texture);
  g_bytes_unref(pixels);
}

}  // namespace

void show_window_icon(GtkWindow* window, const WindowIcon& icon) {
  // After GTK's own realize handler, which sets the icon of the theme (none for this program).
  g_signal_connect_after(window, "realize", G_CALLBACK(on_realize), const_cast<WindowIcon*>(&icon));
}

}  // namespace tervalo::shell
