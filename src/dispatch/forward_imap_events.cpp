#include "dispatch/forward_imap_events.hpp"

#include <type_traits>
#include <variant>

namespace tervalo {

asio::awaitable<void> forward_imap_events(PageEventEmitter emit,
                                          BroadcastReceiver<std::string> receiver) {
  for (;;) {
    ChannelReceive<std::string> next = co_await receiver.receive();
    if (auto* text = std::get_if<std::string>(&next)) {
      emit(kImapEventName, json::Value(std::move(*text)));
    } else if (std::holds_alternative<ChannelClosed>(next)) {
      co_return;
    }
    // ChannelLagged: the lost events are not repeated; the next receive continues.
  }
}

}  // namespace tervalo
