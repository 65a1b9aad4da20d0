#include "shell/page_events.hpp"

#include "json/json_write.hpp"

namespace tervalo::shell {
namespace {

// Runs in the page's own script world, in the top frame.
constexpr const char* kDeliverEvent = R"js(
const bridge = window.__TERVALO__;
if (bridge) bridge.runCallback(JSON.parse(handlerJson), { event, id, payload: JSON.parse(payloadJson) });
)js";

}  // namespace

std::uint32_t PageEvents::listen(std::string event, json::Value handler) {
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
  if (view_ == nullptr) return;
  const std::string payload_json = json::write(payload);
  for (const auto& [id, listener] : listeners_) {
    if (listener.event != event) continue;
    const std::string handler_json = json::write(listener.handler);
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "handlerJson", "s", handler_json.c_str());
    g_variant_dict_insert(&arguments, "event", "s", listener.event.c_str());
    g_variant_dict_insert(&arguments, "id", "u", id);
    g_variant_dict_insert(&arguments, "payloadJson", "s", payload_json.c_str());
    webkit_web_view_call_async_javascript_function(view_, kDeliverEvent, -1,
                                                   g_variant_dict_end(&arguments), nullptr, nullptr,
                                                   nullptr, nullptr, nullptr);
  }
}

}  // namespace tervalo::shell
