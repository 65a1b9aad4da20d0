#pragma once
// The program's one window, "main": a web view on the embedded application's start page, with
// the page's bridge object, the command bridge and the events to the page.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <expected>
#include <memory>
#include <string>

#include "commands/command.hpp"
#include "dispatch/app_context.hpp"
#include "shell/command_bridge.hpp"
#include "shell/page_events.hpp"

namespace tervalo::shell {

inline constexpr const char* kWindowTitle = "tervalo";
inline constexpr int kWindowWidth = 1400;
inline constexpr int kWindowHeight = 900;

struct MainWindow {
  explicit MainWindow(WebKitWebView* view) : view(view), events(view) {}

  GtkWindow* window = nullptr;
  WebKitWebView* view;
  PageEvents events;  // used on the main thread only
  std::unique_ptr<CommandBridge> bridge;
};

// Creates and shows the window. The result lives until the process ends; after the window is
// closed its events go nowhere. The window is placed by the compositor: GTK 4 has no way to
// centre it.
std::expected<MainWindow*, std::string> create_main_window(GtkApplication* application,
                                                           const AppContext& context,
                                                           CommandContext commands);

}  // namespace tervalo::shell
