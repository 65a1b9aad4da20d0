#pragma once
// The INBOX watcher of an account: one connection that idles on INBOX (RFC 2177) and, after
// every IDLE cycle, puts one mail event on the event channel. A cycle ends at the server's
// first news or after 1500 s; any failure drops the connection, and a new one is made 30 s
// later. The watcher runs until its task is stopped (see account_tasks.hpp), or until the
// server refuses the account's login: trying the same password every 30 s could lock the
// account, so the account's background work then stops until its settings change (the
// account commands start it again), after one log line and one "login_refused" event.
#include <asio/awaitable.hpp>
#include <chrono>
#include <string>

#include "bridge/imap_adapter/operations/connect_imap.hpp"
#include "records/account_config.hpp"
#include "runtime/broadcast_channel.hpp"

namespace tervalo {

class ImapAdapter;
class Runtime;

struct WatcherTiming {
  std::chrono::milliseconds idle_cycle = std::chrono::seconds(1500);
  std::chrono::milliseconds reconnect_pause = std::chrono::seconds(30);
};

// Completes only when the server refuses the login, with that failure. Other errors of a
// connection are dropped after the pause.
asio::awaitable<ImapFailure> watch_inbox_idle(const ImapAdapter& adapter, std::string account_id,
                                              BroadcastSender<std::string> events,
                                              WatcherTiming timing = {});

// The task of a newly added account: its sync pass (whose outcome is dropped unless the login
// was refused), then its watcher, each on connection parameters built from the copy of the
// configuration.
asio::awaitable<void> run_sync_then_idle(AccountConfig config, BroadcastSender<std::string> events,
                                         Runtime& runtime);

// The watcher alone, for an account whose cache is already being brought up to date.
asio::awaitable<void> watch_account_idle(AccountConfig config, BroadcastSender<std::string> events,
                                         Runtime& runtime, WatcherTiming timing = {});

// What the account's background work does when it stops at a refused login: the log line
// "Login refused for NAME: ERROR; not tried again until the account's settings change"
// (category BRIDGE) and the "login_refused" event.
void announce_login_refusal(const AccountConfig& config, const ImapFailure& refusal,
                            BroadcastSender<std::string>& events);

}  // namespace tervalo
