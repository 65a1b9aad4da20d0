/*
 * Stores a sent message in the account's Sent mailbox over its own IMAP session and reports why it
 * could not. The session first lists all mailboxes, and marked_sent_mailbox picks the one flagged
 * \Sent. That mailbox is tried before the fixed kSentFolderCandidates, and each APPEND result is
 * traced to the debug log through run_blocking. The result is nullopt on success, otherwise the
 * connect error or an APPEND reason.
 */
#include "bridge/imap_adapter/sending/save_to_sent.hpp"

#include <algorithm>
#include <vector>

#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/operations/connect_imap.hpp"
#include "bridge/imap_adapter/operations/mailbox_names.hpp"
#include "bridge/imap_adapter/sending/send_debug_log.hpp"
#include "runtime/runtime.hpp"
#include "util/ascii.hpp"

namespace tervalo {
namespace {

// The first mailbox the listing marks \Sent, in the server's own spelling. A listing that
// fails leaves only the fixed names.
std::optional<std::string> marked_sent_mailbox(const imap::Result<imap::ListResult>& listed) {
  // A failed listing is treated like one with no \Sent mark.
  if (!listed) return std::nullopt;
  for (const imap::ListEntry& entry : listed->entries) {
    // Attributes are compared ignoring ASCII case, so "\sent" counts too. The first match in
    // listing order wins.
    const bool sent = std::any_of(entry.attributes.begin(), entry.attributes.end(),
                                  [](const std::string& attribute) {
                                    return equals_ignoring_ascii_case(attribute, "\\Sent");
                                  });
    if (sent) return entry.name;
  }
  return std::nullopt;
}

}  // namespace

asio::awaitable<std::optional<std::string>> save_to_sent(const ImapAdapter& adapter,
                                                         const std::string& message,
                                                         std::filesystem::path debug_log) {
  Runtime& runtime = *adapter.runtime;
  auto trace = [&runtime, debug_log](std::string line) -> asio::awaitable<void> {
    auto append = [debug_log, line = std::move(line)] { append_debug_log(debug_log, line); };
    co_await runtime.run_blocking(std::move(append));
  };

  auto session = co_await connect_imap(adapter);
  if (!session) {
    co_await trace("[save-to-sent] connect failed: " + session.error());
    co_return session.error();
  }
  // The empty reference with "*" lists every mailbox. The result goes straight to
  // marked_sent_mailbox, whose nullopt also covers a failed LIST.
  const auto marked = marked_sent_mailbox(co_await session->list("", "*"));
  std::vector<std::string> candidates;
  if (marked) candidates.push_back(*marked);
  // The marked mailbox comes first, and an exact, case-sensitive duplicate among the fixed names
  // is skipped. A mark on "Sent" gives five candidates, while a mark on "Archive/Sent" gives six.
  for (std::string_view name : kSentFolderCandidates) {
    if (!marked || name != *marked) candidates.emplace_back(name);
  }

  std::optional<std::string> marked_failure;
  for (const std::string& mailbox : candidates) {
    auto appended = co_await session->append(mailbox, message);
    if (appended) {
      co_await trace("[save-to-sent] OK: " + mailbox);
      co_await session->logout();
      co_return std::nullopt;
    }
    co_await trace("[save-to-sent] FAIL " + mailbox + ": " + appended.error().text);
    // Comparing with the optional matches only when a mark exists. Since the marked name comes
    // first and is not repeated, only the first APPEND can record its reason here.
    if (mailbox == marked) marked_failure = appended.error().text;
  }
  co_await trace("[save-to-sent] ALL FAILED");
  co_await session->logout();
  // When the marked mailbox refused the copy, its reason is reported, even if the fixed names
  // failed afterwards too. The name is decoded from IMAP modified UTF-7 for the message.
  if (marked_failure) {
    co_return "APPEND " + decode_modified_utf7(*marked) + ": " + *marked_failure;
  }
  co_return "APPEND: no mailbox is marked \\Sent, and none of Gesendet, Sent, INBOX.Sent, "
            "Sent Items, Sent Messages took the copy";
}

}  // namespace tervalo
