/*
 * Probes the default display once with a throwaway GL context and reads its renderer string. When
 * that renderer is software, or no context can be made or realized, the web view's acceleration
 * policy is switched to never. The context is made current only for the glGetString call and is
 * released right after it.
 */
#include "shell/compositing_policy.hpp"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include "platform/software_renderer.hpp"

namespace tervalo::shell {
namespace {

// Whether a GL context of the display draws in software; true also when none can be made.
bool display_renders_in_software(GdkDisplay* display) {
  GError* error = nullptr;
  GdkGLContext* context = gdk_display_create_gl_context(display, &error);
  // A context that cannot be made or realized counts as software, so a display without working GL
  // also loses compositing.
  if (context == nullptr || !gdk_gl_context_realize(context, &error)) {
    g_clear_error(&error);
    if (context != nullptr) g_object_unref(context);
    return true;
  }
  // glGetString answers only for the current context, which is why it is made current first; a
  // null answer also counts as software.
  gdk_gl_context_make_current(context);
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const bool software = renderer == nullptr || is_software_renderer(renderer);
  gdk_gl_context_clear_current();
  g_object_unref(context);
  return software;
}

}  // namespace

void choose_compositing(WebKitWebView* view) {
  GdkDisplay* display = gdk_display_get_default();
  // With no default display there is nothing to probe, and WebKit's own default stays.
  if (display == nullptr || !display_renders_in_software(display)) return;
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace tervalo::shell
