/*
 * Copies a sent message into the first name in kSentFolderCandidates that accepts an IMAP APPEND,
 * over a fresh session from connect_imap. Every outcome is written to the debug log through trace
 * and nothing is returned. logout runs only once a session exists.
 */
#include "bridge/imap_adapter/save_to_sent.hpp"

#include "bridge/imap_adapter/connect_imap.hpp"
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/send_debug_log.hpp"
#include "runtime/runtime.hpp"

namespace tervalo {

asio::awaitable<void> save_to_sent(const ImapAdapter& adapter, const std::string& message,
                                   std::filesystem::path debug_log) {
  Runtime& runtime = *adapter.runtime;
  // Each log line is appended by a job handed to runtime.run_blocking; the path and the line are
  // captured by value, so the job owns them.
  auto trace = [&runtime, debug_log](std::string line) -> asio::awaitable<void> {
    auto append = [debug_log, line = std::move(line)] { append_debug_log(debug_log, line); };
    co_await runtime.run_blocking(std::move(append));
  };

  auto session = co_await connect_imap(adapter);
  if (!session) {
    co_await trace("[save-to-sent] connect failed: " + session.error());
    co_return;
  }
  // Names are tried in array order, and a failed APPEND moves on to the next name over the same
  // session.
  for (std::string_view candidate : kSentFolderCandidates) {
    const std::string mailbox(candidate);
    auto appended = co_await session->append(mailbox, message);
    if (appended) {
      co_await trace("[save-to-sent] OK: " + mailbox);
      co_await session->logout();
      co_return;
    }
    co_await trace("[save-to-sent] FAIL " + mailbox + ": " + appended.error().text);
  }
  co_await trace("[save-to-sent] ALL FAILED");
  co_await session->logout();
}

}  // namespace tervalo
