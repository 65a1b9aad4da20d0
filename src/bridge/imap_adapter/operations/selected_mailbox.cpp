/*
 * Connects with connect_imap, then selects the mailbox, and hands back the session only once both
 * steps succeed; a failed connect passes connect_imap's error text on unchanged.
 */
#include "bridge/imap_adapter/operations/selected_mailbox.hpp"

#include "bridge/imap_adapter/operations/connect_imap.hpp"

namespace tervalo {

asio::awaitable<std::expected<imap::Client, std::string>> open_selected_mailbox(
    const ImapAdapter& adapter, std::string mailbox) {
  auto session = co_await connect_imap(adapter);
  if (!session) co_return std::unexpected(std::move(session.error()));
  auto selected = co_await session->select(std::move(mailbox));
  if (!selected) co_return std::unexpected("SELECT: " + selected.error().text);
  co_return std::move(*session);
}

}  // namespace tervalo
