#pragma once
// The long-lived task that passes every mail event from the event channel to the page.
#include <asio/awaitable.hpp>
#include <functional>
#include <string>
#include <string_view>

#include "json/json_value.hpp"
#include "runtime/broadcast_channel.hpp"

namespace tervalo {

// Delivers one event to the page; callable from any thread. Delivery failures stay inside.
using PageEventEmitter = std::function<void(std::string_view event, json::Value payload)>;

inline constexpr std::string_view kImapEventName = "imap_event";

// Emits each text as "imap_event" with the text as a JSON string payload (the page parses it).
// A gap after falling behind is skipped without a word; the task ends when the channel closes.
asio::awaitable<void> forward_imap_events(PageEventEmitter emit,
                                          BroadcastReceiver<std::string> receiver);

}  // namespace tervalo
