// Replacing the flags of one or several messages: one UID STORE of FLAGS on the UID set.
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/operations/message_flags.hpp"
#include "bridge/imap_adapter/operations/selected_mailbox.hpp"
#include "bridge/imap_adapter/operations/uid_set.hpp"

namespace tervalo {

asio::awaitable<MailResult<void>> ImapAdapter::set_flags(std::string_view mailbox,
                                                         std::string_view uid,
                                                         const std::vector<std::string>& flags) {
  const std::vector<std::string> uids = {std::string(uid)};
  co_return co_await set_flags_batch(mailbox, uids, flags);
}

asio::awaitable<MailResult<void>> ImapAdapter::set_flags_batch(
    std::string_view mailbox, const std::vector<std::string>& uids,
    const std::vector<std::string>& flags) {
  // Page input is checked before any connection, so it cannot shape the command line.
  auto uid_set = uid_set_from_texts(uids);
  if (!uid_set) co_return std::unexpected(std::move(uid_set.error()));
  auto imap_flags = imap_flags_from_names(flags);
  if (!imap_flags) co_return std::unexpected(std::move(imap_flags.error()));
  if (uid_set->empty()) co_return MailResult<void>{};

  auto session = co_await open_selected_mailbox(*this, std::string(mailbox));
  if (!session) co_return std::unexpected(std::move(session.error()));
  // A refused STORE (a read-only mailbox, a flag the server rejects) is the page's error too:
  // the flags it shows would otherwise differ from the server's.
  auto stored = co_await session->uid_store(*uid_set, imap::StoreMode::replace, *imap_flags);
  if (!stored) co_return std::unexpected("STORE: " + stored.error().text);
  co_await session->logout();
  co_return MailResult<void>{};
}

}  // namespace tervalo
