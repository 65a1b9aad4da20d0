#pragma once
// After a successful submission, the very same message text is stored in the account's Sent
// mailbox over a session of its own. The outcome goes to debug.log only: a send that reached
// the SMTP server is a success whatever happens here.
#include <asio/awaitable.hpp>
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace tervalo {

class ImapAdapter;

// The names tried in turn; the first that takes the message ends the search.
inline constexpr std::array<std::string_view, 5> kSentFolderCandidates = {
    "Gesendet", "Sent", "INBOX.Sent", "Sent Items", "Sent Messages"};

// Writes "[save-to-sent] connect failed: ...", or per name tried "[save-to-sent] FAIL NAME: ..."
// until "[save-to-sent] OK: NAME", or after five failures "[save-to-sent] ALL FAILED".
asio::awaitable<void> save_to_sent(const ImapAdapter& adapter, const std::string& message,
                                   std::filesystem::path debug_log);

}  // namespace tervalo
