/*
 * Builds a non-unique GtkApplication named by the identity's identifier, registers it and runs its
 * loop. The window is set up in the activate handler, which writes any setup error into a Launch
 * record on this function's stack and quits the loop. That error is returned once the run has
 * ended.
 */
#include "shell/desktop_application.hpp"

#include <gtk/gtk.h>

#include <optional>

#include "shell/app_setup.hpp"

namespace tervalo::shell {
namespace {

// Shared between run_desktop_application and on_activate through the signal's data pointer; it
// stays valid because it is a local of the function that runs the loop.
struct Launch {
  const AppContext& context;
  BridgeState state;
  Runtime& runtime;
  std::optional<std::string> failure;
};

void on_activate(GtkApplication* application, gpointer data) {
  auto& launch = *static_cast<Launch*>(data);
  auto ready = app_setup(application, launch.context, launch.state, launch.runtime);
  // Quitting ends g_application_run, and the recorded failure is what the caller then gets back.
  if (!ready) {
    launch.failure = ready.error();
    g_application_quit(G_APPLICATION(application));
  }
}

}  // namespace

std::expected<void, std::string> run_desktop_application(const AppContext& context,
                                                         BridgeState state, Runtime& runtime) {
  if (!gtk_init_check()) return std::unexpected(std::string("cannot open the display"));

  // Not unique: a second start is a second, independent instance.
  const std::string identifier(context.identity.identifier);
  GtkApplication* application = gtk_application_new(identifier.c_str(), G_APPLICATION_NON_UNIQUE);
  Launch launch{context, std::move(state), runtime, std::nullopt};
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), &launch);

  GError* error = nullptr;
  // On failure GLib fills error, and its message becomes the returned cause.
  if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
    std::string cause = error->message;
    g_error_free(error);
    g_object_unref(application);
    return std::unexpected(std::move(cause));
  }
  // The program reads no command-line options: GTK gets none to parse.
  g_application_run(G_APPLICATION(application), 0, nullptr);
  g_object_unref(application);
  // A setup failure recorded during activate takes precedence over the plain success return.
  if (launch.failure) return std::unexpected(std::move(*launch.failure));
  return {};
}

}  // namespace tervalo::shell
