/*
 * Answers message parts as Base64 in JSON. The single-part command asks the account's mail backend
 * for one part. The batch command opens its own IMAP session, fetches the whole message once,
 * parses it as MIME and picks each requested part by number. Both encode content as data_base64
 * plus the byte size.
 */
#include "commands/imap/attachment_commands.hpp"

#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/mime/mime_message.hpp"
#include "bridge/imap_adapter/operations/fetched_message.hpp"
#include "bridge/imap_adapter/operations/uid_text.hpp"
#include "commands/imap/mail_command_frame.hpp"
#include "net/imap/imap_client.hpp"
#include "util/base64.hpp"

namespace tervalo {
namespace {

json::Value encoded_content(const std::string& content) {
  json::Object object;
  object.insert_or_assign("data_base64", json::Value(base64_encode(content)));
  // size is the raw content length, not the Base64 length: 5 bytes give size 5 and 8 characters of
  // data.
  object.insert_or_assign("size", json::Value(static_cast<std::uint64_t>(content.size())));
  return object;
}

// The batch answers the cause alone, without the step the client names.
std::string without_step_prefix(std::string text) {
  // Only the first matching prefix is removed; neither prefix starts the other, so their order
  // does not matter.
  for (std::string_view prefix : {"IMAP connect: ", "IMAP TLS: "}) {
    if (text.starts_with(prefix)) return text.substr(prefix.size());
  }
  return text;
}

// The message text as the server sends it, from one session of the batch's own.
asio::awaitable<std::expected<std::string, std::string>> fetch_message_text(
    const AccountConfig& config, std::string mailbox, std::uint32_t uid) {
  // A missing host is passed as the empty string, and a missing port falls back to
  // kDefaultImapPort.
  auto session = co_await imap::Client::connect(config.imap_host.value_or(""),
                                                config.imap_port.value_or(kDefaultImapPort));
  if (!session) co_return std::unexpected(without_step_prefix(std::move(session.error())));
  auto logged_in = co_await session->login(config.username, config.password);
  if (!logged_in) co_return std::unexpected(std::move(logged_in.error().text));
  auto selected = co_await session->select(std::move(mailbox));
  if (!selected) co_return std::unexpected(std::move(selected.error().text));
  auto fetched = co_await session->uid_fetch(std::to_string(uid), "RFC822");
  if (!fetched) co_return std::unexpected(std::move(fetched.error().text));
  // The logout result is ignored, since the fetched data is already in hand.
  co_await session->logout();
  const imap::FetchData* message = find_fetched_message(fetched->messages, uid);
  // A message the server did not return, or one without an RFC822 body, yields empty text rather
  // than an error; MimeMessage::parse then decides.
  co_return message && message->rfc822 ? *message->rfc822 : std::string();
}

}  // namespace

asio::awaitable<CommandResult> imap_get_attachment(CommandContext& context,
                                                   const CommandArgs& args) {
  const auto account = co_await lock_account(context.state, args.text("accountId"));
  if (!account) co_return std::unexpected(account.error());
  auto content = co_await account->entry.mail_backend->get_attachment(
      args.text("mailbox"), args.text("uid"), args.text("partId"));
  if (!content) co_return std::unexpected(std::move(content.error()));
  co_return encoded_content(*content);
}

asio::awaitable<CommandResult> imap_get_attachments_batch(CommandContext& context,
                                                          const CommandArgs& args) {
  const std::vector<std::string>& part_ids = args.text_list("partIds");
  // An empty list is answered at once, without locking an account or connecting.
  if (part_ids.empty())
    co_return json::Value(json::Object{{"attachments", json::Value(json::Array())}});

  const auto account = co_await lock_account(context.state, args.text("accountId"));
  if (!account) co_return std::unexpected(account.error());
  const auto uid = parse_uid(args.text("uid"));
  // The uid is parsed after the account lookup, so an unknown account is reported before a bad
  // uid.
  if (!uid) co_return std::unexpected(invalid_uid_text(args.text("uid")));

  auto text = co_await fetch_message_text(account->entry.config, args.text("mailbox"), *uid);
  if (!text) co_return std::unexpected(std::move(text.error()));
  const auto message = MimeMessage::parse(*text);
  if (!message) co_return std::unexpected(std::string("failed to parse message"));

  json::Array attachments;
  for (const std::string& part_id : part_ids) {
    const auto number = parse_part_number(part_id);
    // A part id must parse as a number below the part count. "7" in a three-part message, or a
    // non-numeric id, gives an empty entry instead of failing the batch.
    const bool names_a_part = number && *number < message->parts().size();
    json::Value entry =
        encoded_content(names_a_part ? part_content(message->parts()[*number]) : std::string());
    entry.as_object().insert_or_assign("part_id", json::Value(part_id));
    attachments.push_back(std::move(entry));
  }
  co_return json::Value(json::Object{{"attachments", json::Value(std::move(attachments))}});
}

}  // namespace tervalo
