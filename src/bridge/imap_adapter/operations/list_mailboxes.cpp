// Every mailbox of the account, as one flat list in the server's order.
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/operations/connect_imap.hpp"
#include "bridge/imap_adapter/operations/mailbox_names.hpp"

namespace tervalo {

asio::awaitable<MailResult<std::vector<MailboxInfo>>> ImapAdapter::list_mailboxes() {
  auto session = co_await connect_imap(*this);
  if (!session) co_return std::unexpected(std::move(session.error()));
  // A NO or BAD completion ends the list like OK does: what came before it is the answer.
  auto listed = co_await session->list("", "*");
  if (!listed) co_return std::unexpected(step_error(listed.error(), "LIST: ", "LIST collect: "));

  std::vector<MailboxInfo> mailboxes;
  mailboxes.reserve(listed->entries.size());
  for (const imap::ListEntry& entry : listed->entries) {
    const std::string decoded = decode_modified_utf7(entry.name);
    MailboxInfo mailbox;
    mailbox.path = entry.name;  // the server's own spelling is what it expects back
    mailbox.name = mailbox_display_name(decoded, entry.delimiter);
    mailbox.mailbox_type = classify_mailbox(decoded, entry.attributes);
    mailboxes.push_back(std::move(mailbox));
  }
  co_await session->logout();
  co_return mailboxes;
}

}  // namespace tervalo
