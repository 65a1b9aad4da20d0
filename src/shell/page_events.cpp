/*
 * Keeps the page's listeners in a map ordered by id and delivers events by calling a small script
 * function in the web view. The handler id, event name, listener id and payload are passed as
 * typed arguments rather than pasted into the script text. emit makes one call per matching
 * listener and drops the results. emit_and_wait makes a single call covering all matching
 * listeners and runs done from the completion callback. detach and forget_all empty the map, and
 * detach also stops all later delivery.
 */
#include "shell/page_events.hpp"

#include <memory>
#include <string>

#include "json/json_write.hpp"

namespace tervalo::shell {
namespace {

// Runs in the page's own script world, in the top frame.
constexpr const char* kDeliverEvent = R"js(
const bridge = window.__TERVALO__;
if (bridge) bridge.runCallback(JSON.parse(handlerJson), { event, id, payload: JSON.parse(payloadJson) });
)js";

// The same for several callbacks at once, answering when the last of them has settled.
constexpr const char* kDeliverEventAndWait = R"js(
const bridge = window.__TERVALO__;
if (!bridge) return;
const payload = JSON.parse(payloadJson);
await Promise.allSettled(JSON.parse(listenersJson).map(async ([handler, id]) => bridge.runCallback(handler, { event, id, payload })));
)js";

// Takes back ownership of done so that it is freed on every path; the script's result and any
// error are dropped, so a failing callback still counts as finished.
void on_event_handled(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
  (*done)();
}

}  // namespace

std::uint32_t PageEvents::listen(std::string event, json::Value handler) {
  // Ids start at 1 and only grow, so an id freed by unlisten or forget_all is not handed out again
  // while the counter does not wrap.
  const std::uint32_t id = next_id_++;
  listeners_.emplace(id, Listener{std::move(event), std::move(handler)});
  return id;
}

void PageEvents::unlisten(std::uint32_t event_id) {
  listeners_.erase(event_id);
}

void PageEvents::detach() {
  view_ = nullptr;
  listeners_.clear();
}

void PageEvents::emit(std::string_view event, const json::Value& payload) {
  // After detach there is no view to send to, so the event is dropped.
  if (view_ == nullptr) return;
  const std::string payload_json = json::write(payload);
  for (const auto& [id, listener] : listeners_) {
    if (listener.event != event) continue;
    const std::string handler_json = json::write(listener.handler);
    // The payload is written once for all listeners, while each call gets its own dictionary,
    // which g_variant_dict_end turns into the call's arguments.
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "handlerJson", "s", handler_json.c_str());
    g_variant_dict_insert(&arguments, "event", "s", listener.event.c_str());
    g_variant_dict_insert(&arguments, "id", "u", id);
    g_variant_dict_insert(&arguments, "payloadJson", "s", payload_json.c_str());
    // With no completion callback, delivery is fire-and-forget and any failure stays inside
    // WebKit.
    webkit_web_view_call_async_javascript_function(view_, kDeliverEvent, -1,
                                                   g_variant_dict_end(&arguments), nullptr, nullptr,
                                                   nullptr, nullptr, nullptr);
  }
}

void PageEvents::emit_and_wait(std::string_view event, const json::Value& payload,
                               std::function<void()> done) {
  // [[handler, id], ...] of the callbacks registered for the event.
  std::string listeners_json;
  for (const auto& [id, listener] : listeners_) {
    if (listener.event != event) continue;
    // Listeners 3 and 5 with handlers 7 and 9 give [[7,3],[9,5]].
    listeners_json += listeners_json.empty() ? "[" : ",";
    listeners_json += "[" + json::write(listener.handler) + "," + std::to_string(id) + "]";
  }
  // Listeners are gathered even without a view, but done then runs at once, exactly as when none
  // match, before this function returns.
  if (view_ == nullptr || listeners_json.empty()) {
    done();
    return;
  }
  listeners_json += "]";
  const std::string event_name(event);
  const std::string payload_json = json::write(payload);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "listenersJson", "s", listeners_json.c_str());
  g_variant_dict_insert(&arguments, "event", "s", event_name.c_str());
  g_variant_dict_insert(&arguments, "payloadJson", "s", payload_json.c_str());
  // The completion callback takes the heap copy of done, runs it and frees it.
  webkit_web_view_call_async_javascript_function(
      view_, kDeliverEventAndWait, -1, g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
      on_event_handled, new std::function<void()>(std::move(done)));
}

}  // namespace tervalo::shell
