#pragma once
// The INBOX watcher of an account: one connection that idles on INBOX (RFC 2177) and, after
// every IDLE cycle, puts one mail event on the event channel. A cycle ends at the server's
// first news or after 1500 s; any failure drops the connection, and a new one is made 30 s
// later. The watcher runs until its task is stopped (see account_tasks.hpp).
#include <asio/awaitable.hpp>
#include <chrono>
#include <string>

#include "records/account_config.hpp"
#include "runtime/broadcast_channel.hpp"

namespace tervalo {

class ImapAdapter;
class Runtime;

struct WatcherTiming {
  std::chrono::milliseconds idle_cycle = std::chrono::seconds(1500);
  std::chrono::milliseconds reconnect_pause = std::chrono::seconds(30);
};

// Never completes on its own. Errors of a connection are dropped after the pause.
asio::awaitable<void> watch_inbox_idle(const ImapAdapter& adapter, std::string account_id,
                                       BroadcastSender<std::string> events,
                                       WatcherTiming timing = {});

// The task of a newly added account: its sync pass (whose outcome is dropped), then its
// watcher, each on connection parameters built from the copy of the configuration.
asio::awaitable<void> run_sync_then_idle(AccountConfig config, BroadcastSender<std::string> events,
                                         Runtime& runtime);

// The watcher alone, for an account whose cache is already being brought up to date.
asio::awaitable<void> watch_account_idle(AccountConfig config, BroadcastSender<std::string> events,
                                         Runtime& runtime, WatcherTiming timing = {});

}  // namespace tervalo
