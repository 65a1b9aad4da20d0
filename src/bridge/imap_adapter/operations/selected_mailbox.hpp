#pragma once
// The start shared by the operations that change messages: an authenticated session with the
// mailbox selected read-write.
#include <asio/awaitable.hpp>
#include <expected>
#include <string>

#include "net/imap/imap_client.hpp"

namespace tervalo {

class ImapAdapter;

// The connect error text of connect_imap, or "SELECT: " and the client's text.
asio::awaitable<std::expected<imap::Client, std::string>> open_selected_mailbox(
    const ImapAdapter& adapter, std::string mailbox);

}  // namespace tervalo
