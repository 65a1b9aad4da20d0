#pragma once
// After a successful submission, the very same message text is stored in the account's Sent
// mailbox over a session of its own. Every step is traced in debug.log. A send that reached the
// SMTP server is a success whatever happens here, but a missing copy is told to the sender.
#include <array>
#include <asio/awaitable.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tervalo {

class ImapAdapter;

// The names tried in turn after the mailbox that the server marks \Sent (RFC 6154), for
// servers that mark none; the first that takes the message ends the search.
inline constexpr std::array<std::string_view, 5> kSentFolderCandidates = {
    "Gesendet", "Sent", "INBOX.Sent", "Sent Items", "Sent Messages"};

// Writes "[save-to-sent] connect failed: ...", or per mailbox tried "[save-to-sent] FAIL NAME:
// ..." until "[save-to-sent] OK: NAME", or after the last failure "[save-to-sent] ALL FAILED".
// Answers why no copy was stored, or nothing when one was.
asio::awaitable<std::optional<std::string>> save_to_sent(const ImapAdapter& adapter,
                                                         const std::string& message,
                                                         std::filesystem::path debug_log);

}  // namespace tervalo
