#pragma once
// The page's calls to the host: each arrives as a script message with a reply, is checked
// (the run's key, the top frame of the embedded origin, the permission grant) and then goes to
// a framework command or to the program's command dispatcher.
#include <webkit/webkit.h>

#include <string>

#include "commands/command.hpp"
#include "dispatch/app_context.hpp"
#include "shell/page_events.hpp"

namespace tervalo::shell {

// The label of the program's one window, as the permission grant names it.
inline constexpr std::string_view kMainWindowLabel = "main";

// Lives as long as the web view; every member runs on the GTK main thread.
class CommandBridge {
 public:
  CommandBridge(const AppContext& context, CommandContext commands, PageEvents& events,
                WebKitWebView* view, std::string bridge_key);
  CommandBridge(const CommandBridge&) = delete;
  CommandBridge& operator=(const CommandBridge&) = delete;

  // Registers the message handler that the page's bridge object posts to.
  void attach(WebKitUserContentManager* manager);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);

  const AppContext& context_;
  CommandContext commands_;
  PageEvents& events_;
  WebKitWebView* view_;
  std::string bridge_key_;
};

}  // namespace tervalo::shell
