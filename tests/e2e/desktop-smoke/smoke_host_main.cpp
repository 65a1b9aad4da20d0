// The desktop smoke test's host: the program's start-up with the smoke test's pages built in,
// plus two test-only additions: every line of standard input is sent on the mail-event channel,
// as an INBOX watcher would send an ImapEvent text; and every right-click menu is reported to
// the log as the window offers it, "[SMOKE] menu plain|link|editable: ACTION ...", the actions
// named by WebKit's nicknames ("go-back", "copy"); a menu that is not shown lists none.
#include <webkit/webkit.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "bridge/startup.hpp"
#include "embedded/app_file_table.hpp"
#include "platform/app_log.hpp"
#include "runtime/runtime.hpp"
#include "shell/app_context_thread.hpp"
#include "shell/desktop_application.hpp"

namespace {

void feed_events_from_stdin(tervalo::BroadcastSender<std::string> sender) {
  std::thread([sender]() mutable {
    std::string line;
    while (std::getline(std::cin, line)) sender.send(line);
  }).detach();
}

// The right-click menu being built: where it was asked for, and whether it was reported yet.
struct MenuRequest {
  const char* context;
  bool reported = false;
};
MenuRequest* current_menu = nullptr;  // main thread only

void report_menu(MenuRequest& request, WebKitContextMenu* menu) {
  auto* actions = static_cast<GEnumClass*>(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
  std::string line = std::string("menu ") + request.context + ":";
  for (GList* node = menu != nullptr ? webkit_context_menu_get_items(menu) : nullptr;
       node != nullptr; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    if (webkit_context_menu_item_is_separator(item)) continue;
    const GEnumValue* action =
        g_enum_get_value(actions, webkit_context_menu_item_get_stock_action(item));
    line += std::string(" ") + (action != nullptr ? action->value_nick : "unknown");
  }
  g_type_class_unref(actions);
  tervalo::write_log_line("SMOKE", line);
  request.reported = true;
}

// Runs after the program's handler when that let the menu be shown: the menu as offered.
gboolean report_shown_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*,
                           gpointer) {
  if (current_menu != nullptr && !current_menu->reported) report_menu(*current_menu, menu);
  return FALSE;
}

// Runs after the whole emission: a menu that no handler reported was not shown at all.
gboolean report_unshown_menu(gpointer data) {
  auto* request = static_cast<MenuRequest*>(data);
  if (!request->reported) report_menu(*request, nullptr);
  if (current_menu == request) current_menu = nullptr;
  delete request;
  return G_SOURCE_REMOVE;
}

// An emission hook runs before any handler: it notes where the menu was asked for.
gboolean on_context_menu_emission(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  auto* hit = WEBKIT_HIT_TEST_RESULT(g_value_get_object(&values[2]));
  const char* context = webkit_hit_test_result_context_is_editable(hit) ? "editable"
                        : webkit_hit_test_result_context_is_link(hit)   ? "link"
                                                                        : "plain";
  current_menu = new MenuRequest{context};
  g_idle_add(report_unshown_menu, current_menu);
  return TRUE;  // stays installed
}

// Installed from the main loop's first idle, when the window and its web view exist.
gboolean report_context_menus(gpointer) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* node = windows; node != nullptr; node = node->next) {
    GtkWidget* child = gtk_window_get_child(GTK_WINDOW(node->data));
    if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) {
      g_signal_connect_after(child, "context-menu", G_CALLBACK(report_shown_menu), nullptr);
    }
  }
  g_list_free(windows);
  g_signal_add_emission_hook(g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW), 0,
                             on_context_menu_emission, nullptr, nullptr);
  return G_SOURCE_REMOVE;
}

int fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 101;
}

}  // namespace

int main() {
  tervalo::write_log_line("SYSTEM", "tervalo-all Desktop starting");
  tervalo::Runtime runtime;
  tervalo::BridgeState state = tervalo::make_bridge_state(runtime);
  feed_events_from_stdin(state.event_sender);
  g_idle_add(report_context_menus, nullptr);

  auto context = tervalo::shell::build_app_context_on_own_thread(tervalo::app_file_table());
  if (!context) return fatal("unable to create thread with 8MiB stack: " + context.error());
  auto ran = tervalo::shell::run_desktop_application(*context, std::move(state), runtime);
  if (!ran) return fatal("error while running tervalo-all: " + ran.error());
  return 0;
}
