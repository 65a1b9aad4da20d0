// One part of a message, or the whole message text ("raw"), fetched anew on every call. The
// fetch uses RFC822, so the message is marked \Seen whatever the part id turns out to be.
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/mime/mime_message.hpp"
#include "bridge/imap_adapter/operations/connect_imap.hpp"
#include "bridge/imap_adapter/operations/fetched_message.hpp"
#include "bridge/imap_adapter/operations/uid_text.hpp"

namespace tervalo {

asio::awaitable<MailResult<std::string>> ImapAdapter::get_attachment(std::string_view mailbox,
                                                                     std::string_view uid_text,
                                                                     std::string_view part_id) {
  const auto uid = parse_uid(uid_text);
  if (!uid) co_return std::unexpected(invalid_uid_text(uid_text));

  auto session = co_await connect_imap(*this);
  if (!session) co_return std::unexpected(std::move(session.error()));
  auto selected = co_await session->select(std::string(mailbox));
  if (!selected) co_return std::unexpected("SELECT: " + selected.error().text);
  auto fetched = co_await session->uid_fetch(std::to_string(*uid), "RFC822");
  if (!fetched)
    co_return std::unexpected(step_error(fetched.error(), "FETCH: ", "FETCH collect: "));
  co_await session->logout();

  const imap::FetchData* message = find_fetched_message(fetched->messages, *uid);
  // The whole text of a message that does not exist is no empty message.
  if (part_id == "raw") {
    if (message == nullptr) co_return std::unexpected(uid_not_found_text(uid_text));
    co_return message->rfc822.value_or("");
  }
  const auto number = parse_part_number(part_id);
  if (!number) co_return std::unexpected(std::string("invalid part_id"));
  auto parsed = MimeMessage::parse(message && message->rfc822 ? *message->rfc822 : std::string());
  if (!parsed) co_return std::unexpected(std::string("failed to parse message"));
  if (*number >= parsed->parts().size())
    co_return std::unexpected("part " + std::to_string(*number) + " not found");
  co_return part_content(parsed->parts()[*number]);
}

}  // namespace tervalo
