#include "bridge/imap_adapter/sync/inbox_watcher.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/operations/connect_imap.hpp"
#include "bridge/imap_adapter/sync/imap_event.hpp"
#include "bridge/imap_adapter/sync/sync_pass.hpp"
#include "platform/app_log.hpp"

namespace tervalo {
namespace {

// One connection's life: select INBOX, then IDLE, DONE, EXAMINE and one event, for as long as
// the connection lasts. Answers the failure that ended it.
asio::awaitable<ImapFailure> run_connection_cycle(const ImapAdapter& adapter,
                                                  const std::string& account_id,
                                                  BroadcastSender<std::string>& events,
                                                  const WatcherTiming& timing) {
  auto session = co_await open_imap_session(adapter);
  if (!session) co_return std::move(session.error());
  auto selected = co_await session->select("INBOX");
  if (!selected) co_return ImapFailure{"IDLE SELECT: " + selected.error().text};
  // The session starts quietly: what INBOX holds now is the base of the first event.
  std::uint32_t last_count = selected->exists;

  while (true) {
    auto started = co_await session->idle_start();
    if (!started) co_return ImapFailure{"IDLE init: " + started.error().text};
    // A time-out and any kind of news lead on alike.
    auto woke = co_await session->idle_wait(timing.idle_cycle);
    if (!woke) co_return ImapFailure{"IDLE wait: " + woke.error().text};
    auto done = co_await session->idle_done();
    if (!done) co_return ImapFailure{"IDLE done: " + done.error().text};
    auto examined = co_await session->examine("INBOX");
    if (!examined) co_return ImapFailure{"IDLE EXAMINE: " + examined.error().text};

    // Without a receiver the event is lost, which is no failure of the watcher.
    events.send(inbox_event_text(account_id, last_count, examined->exists));
    last_count = examined->exists;
  }
}

}  // namespace

asio::awaitable<ImapFailure> watch_inbox_idle(const ImapAdapter& adapter, std::string account_id,
                                              BroadcastSender<std::string> events,
                                              WatcherTiming timing) {
  asio::steady_timer pause(co_await asio::this_coro::executor);
  while (true) {
    ImapFailure failure = co_await run_connection_cycle(adapter, account_id, events, timing);
    if (failure.login_refused) co_return failure;
    // Any other error is dropped: the watcher has no one to tell, and it tries again anyway.
    pause.expires_after(timing.reconnect_pause);
    co_await pause.async_wait(asio::use_awaitable);
  }
}

asio::awaitable<void> run_sync_then_idle(AccountConfig config, BroadcastSender<std::string> events,
                                         Runtime& runtime) {
  {
    const ImapAdapter sync_adapter = connection_params_from_config(config, runtime);
    auto synced = co_await fetch_sync_mailbox(sync_adapter);
    if (!synced && synced.error().login_refused) {
      announce_login_refusal(config, synced.error(), events);
      co_return;
    }
  }
  co_await watch_account_idle(std::move(config), std::move(events), runtime);
}

asio::awaitable<void> watch_account_idle(AccountConfig config, BroadcastSender<std::string> events,
                                         Runtime& runtime, WatcherTiming timing) {
  const ImapAdapter adapter = connection_params_from_config(config, runtime);
  const ImapFailure refusal = co_await watch_inbox_idle(adapter, config.id, events, timing);
  announce_login_refusal(config, refusal, events);
}

void announce_login_refusal(const AccountConfig& config, const ImapFailure& refusal,
                            BroadcastSender<std::string>& events) {
  write_log_line("BRIDGE", "Login refused for " + config.name + ": " + refusal.text +
                               "; not tried again until the account's settings change");
  events.send(login_refused_event_text(config.id, refusal.text));
}

}  // namespace tervalo
