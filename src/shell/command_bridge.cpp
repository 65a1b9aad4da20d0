#include "shell/command_bridge.hpp"

#include <memory>

#include "dispatch/invoke_handler.hpp"
#include "dispatch/permission_grant.hpp"
#include "embedded/asset_origin.hpp"
#include "json/json_parse.hpp"
#include "json/json_write.hpp"
#include "shell/bridge_key.hpp"
#include "shell/framework_commands.hpp"
#include "shell/main_thread.hpp"
#include "shell/page_bridge_script.hpp"

namespace tervalo::shell {
namespace {

// Calls from anything but the application page's own bridge object get this answer: a remote
// frame, a page without the key, or a document that is not of the embedded origin.
constexpr const char* kRefusedCaller = "call refused: the caller is not the application page";

// The pending answer to one call. The page's promise waits for it; it must be settled on the
// GTK main thread.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* js)
      : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(js_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // The answer travels as JSON text that the bridge object parses.
  void settle(const CommandResult& result) {
    if (result) {
      const std::string text = result->has_value() ? json::write(**result) : "null";
      GBytes* bytes = g_bytes_new(text.data(), text.size());
      JSCValue* value = jsc_value_new_string_from_bytes(js_, bytes);
      webkit_script_message_reply_return_value(reply_, value);
      g_object_unref(value);
      g_bytes_unref(bytes);
    } else {
      webkit_script_message_reply_return_error_message(reply_, result.error().c_str());
    }
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
};

struct BridgeMessage {
  std::string key;
  std::string command;
  CommandPayload payload;
};

// {"key": text, "cmd": text, "raw": bool, "args": any}, as the bridge object writes it.
std::optional<BridgeMessage> read_message(JSCValue* message) {
  if (!jsc_value_is_string(message)) return std::nullopt;
  char* text = jsc_value_to_string(message);
  auto parsed = json::parse(text);
  g_free(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::Value* key = parsed->find("key");
  const json::Value* command = parsed->find("cmd");
  if (key == nullptr || !key->is_string() || command == nullptr || !command->is_string()) {
    return std::nullopt;
  }
  const json::Value* raw = parsed->find("raw");
  const json::Value* args = parsed->find("args");
  CommandPayload payload = json::Value(json::Object{});
  if (raw != nullptr && raw->is_bool() && raw->as_bool()) {
    payload = RawBytesPayload{};
  } else if (args != nullptr) {
    payload = *args;
  }
  return BridgeMessage{key->as_string(), command->as_string(), std::move(payload)};
}

}  // namespace

CommandBridge::CommandBridge(const AppContext& context, CommandContext commands, PageEvents& events,
                             WebKitWebView* view, std::string bridge_key)
    : context_(context),
      commands_(std::move(commands)),
      events_(events),
      view_(view),
      bridge_key_(std::move(bridge_key)) {}

void CommandBridge::attach(WebKitUserContentManager* manager) {
  const std::string name(kBridgeHandlerName);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(),
                                                                         nullptr);
  const std::string signal = "script-message-with-reply-received::" + name;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
}

gboolean CommandBridge::on_message(WebKitUserContentManager*, JSCValue* message,
                                   WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<CommandBridge*>(self)->handle(message, reply);
  return TRUE;  // the reply is settled, now or later
}

void CommandBridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  std::optional<BridgeMessage> call = read_message(message);
  // The key lives only in the top frame's bridge object; the top frame only ever holds the
  // embedded origin, and this checks that it still does.
  const char* page = webkit_web_view_get_uri(view_);
  if (!call || !bridge_key_matches(bridge_key_, call->key) || page == nullptr ||
      !is_asset_origin_url(page)) {
    pending->settle(std::unexpected(std::string(kRefusedCaller)));
    return;
  }

  auto route = decide_command_access(*context_.grant, kMainWindowLabel, true, call->command);
  if (!route) {
    pending->settle(std::unexpected(route.error()));
    return;
  }
  if (const auto* framework = std::get_if<FrameworkCommandCall>(&*route)) {
    pending->settle(run_framework_command(*framework, call->payload, context_, events_));
    return;
  }
  // The answer comes on a runtime thread. The reply object is handed over, not shared, so
  // that its last reference always goes on the main thread.
  const bool handled = invoke_handler(
      commands_, call->command, std::move(call->payload), [pending](CommandResult result) mutable {
        run_on_main_thread([pending = std::move(pending), result = std::move(result)]() {
          pending->settle(result);
        });
      });
  if (!handled) pending->settle(std::unexpected(command_not_found_text(call->command)));
}

}  // namespace tervalo::shell
