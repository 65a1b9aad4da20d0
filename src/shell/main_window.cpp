/*
 * Builds the window in a fixed order: a per-run bridge key and a web view profile first, then a
 * web context serving the embedded assets and a content manager holding the bridge script. Next
 * comes the view itself with its compositing policy, command bridge, navigation guard, menu filter
 * and event reset. Only then is the GTK window made around the view, given its close and print
 * handling, pointed at the start page and shown. The MainWindow is heap-allocated and never freed,
 * so the signal handlers can keep its pointer.
 */
#include "shell/main_window.hpp"

#include "embedded/asset_origin.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/bridge_key.hpp"
#include "shell/close_request.hpp"
#include "shell/compositing_policy.hpp"
#include "shell/navigation_guard.hpp"
#include "shell/page_bridge_script.hpp"
#include "shell/page_menu.hpp"
#include "shell/print_request.hpp"
#include "shell/web_view_profile.hpp"
#include "shell/window_icon.hpp"

namespace tervalo::shell {
namespace {

// The bridge object goes into the top frame of application pages only: frames, and any page
// that is not of the embedded origin, never see the key.
void inject_bridge_object(WebKitUserContentManager* manager, const std::string& bridge_key) {
  // The allow list matches pages of the embedded origin only, so any other page loaded in the top
  // frame gets no key.
  const std::string only_application_pages = std::string(kAssetOrigin) + "/*";
  const char* const allow_list[] = {only_application_pages.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(
      page_bridge_script(bridge_key).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A committed load means a new document whose callbacks are not registered yet, so the old
  // listener ids would point at nothing.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<MainWindow*>(data)->events.forget_all();
}

void on_window_destroyed(GtkWidget*, gpointer data) {
  // The view goes away with the window; detaching keeps later emits from reaching it.
  static_cast<MainWindow*>(data)->events.detach();
}

}  // namespace

std::expected<MainWindow*, std::string> create_main_window(GtkApplication* application,
                                                           const AppContext& context,
                                                           CommandContext commands) {
  // Both of these can fail before any GTK or WebKit object exists, so an early return leaves
  // nothing to free.
  auto bridge_key = make_bridge_key();
  if (!bridge_key) return std::unexpected(bridge_key.error());
  auto session = open_web_view_profile(context.identity.identifier);
  if (!session) return std::unexpected(session.error());

  WebKitWebContext* web_context = webkit_web_context_new();
  register_asset_scheme(web_context, *context.files);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  inject_bridge_object(content, *bridge_key);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "network-session", *session, "user-content-manager",
                                            content, nullptr));
  // The view holds the context, session and manager as construction properties, so the local
  // references are dropped here.
  g_object_unref(web_context);
  g_object_unref(*session);
  g_object_unref(content);
  choose_compositing(view);

  // Never freed: the load-changed and destroy handlers and the close handling all keep this
  // pointer.
  auto* main = new MainWindow(view);  // lives until the process ends
  main->bridge = std::make_unique<CommandBridge>(context, std::move(commands), main->events, view,
                                                 std::move(*bridge_key));
  // Attached to the content manager the view actually uses, which is where the bridge script posts
  // its messages.
  main->bridge->attach(webkit_web_view_get_user_content_manager(view));
  guard_navigation(view);
  offer_editing_menu_only(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), main);

  GtkWidget* window = gtk_application_window_new(application);
  main->window = GTK_WINDOW(window);
  gtk_widget_set_name(window, std::string(kMainWindowLabel).c_str());
  gtk_window_set_title(main->window, kWindowTitle);
  gtk_window_set_default_size(main->window, kWindowWidth, kWindowHeight);
  show_window_icon(main->window, context.default_window_icon);
  gtk_window_set_child(main->window, GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), main);
  handle_print_requests(view);
  let_page_finish_before_closing(main);

  // The bridge is attached above, before the page starts loading, so the page's first calls find a
  // handler.
  webkit_web_view_load_uri(view, std::string(kStartPageUrl).c_str());
  gtk_window_present(main->window);
  return main;
}

}  // namespace tervalo::shell
