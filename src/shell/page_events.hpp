#pragma once
// Events from the host to the page: the page registers a callback per event name (through the
// event plug-in's listen command) and the host runs those callbacks with {event, id, payload}.
#include <webkit/webkit.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "json/json_value.hpp"

namespace tervalo::shell {

// Lives on the GTK main thread; every member is called there.
class PageEvents {
 public:
  explicit PageEvents(WebKitWebView* view) : view_(view) {}

  // Registers the page's callback `handler` for `event`; answers the listener's id.
  std::uint32_t listen(std::string event, json::Value handler);
  // Unknown ids are ignored: the page may unsubscribe twice.
  void unlisten(std::uint32_t event_id);
  // A new document starts without callbacks, so the listeners of the old one go.
  void forget_all() { listeners_.clear(); }
  // The web view is going away: later events are dropped.
  void detach();

  // Runs every callback registered for `event`. Failures stay inside: the page may be busy
  // loading or may have gone.
  void emit(std::string_view event, const json::Value& payload);
  // Runs every callback registered for `event` and calls `done` once each has finished; a
  // callback that answers a promise is waited for. With no callback, or no page, `done` runs
  // at once; a failing callback counts as finished.
  void emit_and_wait(std::string_view event, const json::Value& payload,
                     std::function<void()> done);

 private:
  struct Listener {
    std::string event;
    json::Value handler;
  };
  WebKitWebView* view_;
  std::map<std::uint32_t, Listener> listeners_;
  std::uint32_t next_id_ = 1;
};

}  // namespace tervalo::shell
