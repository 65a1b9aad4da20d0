// One whole message: from the cache when its body is stored there, else fetched (which marks
// it \Seen), parsed and stored for the next time.
#include "bridge/imap_adapter/cache/message_cache_jobs.hpp"
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/mime/message_attachments.hpp"
#include "bridge/imap_adapter/mime/mime_message.hpp"
#include "bridge/imap_adapter/mime/summary_conversion.hpp"
#include "bridge/imap_adapter/operations/connect_imap.hpp"
#include "bridge/imap_adapter/operations/fetched_message.hpp"
#include "bridge/imap_adapter/operations/uid_text.hpp"
#include "runtime/runtime.hpp"
#include "util/utf8.hpp"

namespace tervalo {
namespace {

// At most this many alternative bodies of each kind are compared, so a message with more keeps the
// longest of its first ten.
constexpr std::size_t kBodiesLookedAt = 10;

// The longest of the first bodies; of equally long ones the first.
std::string longest_body(const MimeMessage& message, bool html) {
  // Starts empty, so a message without a body of the asked kind yields an empty string.
  std::string longest;
  for (std::size_t position = 0; position < kBodiesLookedAt; ++position) {
    auto body = html ? message.html_body(position) : message.text_body(position);
    // The scan stops at the first position without a body, even if later positions could have one.
    if (!body) break;
    // A strict comparison keeps the first of equally long bodies: for sizes 5, 9 and 9 the body at
    // position 1 wins.
    if (body->size() > longest.size()) longest = std::move(*body);
  }
  return longest;
}

// The caller must have checked that `fetched.envelope` is set, because it is read without a test.
MessageDetail build_detail(const imap::FetchData& fetched, std::string_view mailbox,
                           std::string_view uid) {
  const imap::Envelope& envelope = *fetched.envelope;
  MessageDetail detail;
  detail.uid = std::string(uid);
  detail.mailbox = std::string(mailbox);
  detail.subject = envelope_text(envelope.subject);
  detail.from = convert_address_list(envelope.from);
  detail.to = convert_address_list(envelope.to);
  detail.cc = convert_address_list(envelope.cc);
  detail.bcc = convert_address_list(envelope.bcc);
  detail.date = envelope.date ? to_valid_utf8(*envelope.date) : std::string();
  if (fetched.flags) detail.flags = flag_names(*fetched.flags);
  // A message that fails to parse still gets its envelope fields and flags, with empty bodies and
  // no attachments.
  if (auto parsed = MimeMessage::parse(fetched.rfc822.value_or(""))) {
    detail.text_body = longest_body(*parsed, false);
    detail.html_body = longest_body(*parsed, true);
    detail.attachments = list_attachments(*parsed);
  }
  return detail;
}

}  // namespace

asio::awaitable<MailResult<MessageDetail>> ImapAdapter::get_message(std::string_view mailbox_view,
                                                                    std::string_view uid_text) {
  // The UID is checked before any disk or network work, so bad text fails without a connection.
  const auto uid = parse_uid(uid_text);
  if (!uid) co_return std::unexpected(invalid_uid_text(uid_text));
  // Copies are taken so the blocking jobs below capture strings of their own, not the adapter's
  // member or the caller's view.
  const std::string account_id = id;
  const std::string mailbox(mailbox_view);

  auto load = [account_id, mailbox, uid = *uid] {
    return load_cached_message(account_id, mailbox, uid);
  };
  // A cache hit returns here without connecting, so a stored message can be read even when login
  // would fail.
  auto cached = co_await runtime->run_blocking(std::move(load));
  if (cached) co_return std::move(*cached);

  auto session = co_await connect_imap(*this);
  if (!session) co_return std::unexpected(std::move(session.error()));
  auto selected = co_await session->select(mailbox);
  if (!selected) co_return std::unexpected("SELECT: " + selected.error().text);
  // UID is asked for so the answer can be matched to the UID requested among unasked FETCH
  // responses.
  auto fetched = co_await session->uid_fetch(std::to_string(*uid), "(UID ENVELOPE FLAGS RFC822)");
  if (!fetched)
    co_return std::unexpected(step_error(fetched.error(), "FETCH: ", "FETCH collect: "));
  const imap::FetchData* message = find_fetched_message(fetched->messages, *uid);
  // If no response carries the UID, the message does not exist in the selected mailbox.
  if (message == nullptr) co_return std::unexpected(uid_not_found_text(uid_text));
  if (!message->envelope) co_return std::unexpected(std::string("No envelope"));

  MessageDetail detail = build_detail(*message, mailbox, uid_text);
  // RFC822 already set \Seen on a server that follows RFC 3501; this covers the others.
  std::vector<std::string> seen{std::string("\\Seen")};
  // The result is not checked: a failed STORE does not fail the read.
  co_await session->uid_store(std::to_string(*uid), imap::StoreMode::add, std::move(seen));
  co_await session->logout();

  // The detail is copied into the job, because the same detail is also returned to the caller.
  auto store = [account_id, mailbox, detail, uid = *uid] {
    store_cached_body(account_id, mailbox, detail, uid);
  };
  // Awaited, so the body is in the cache before the caller gets its answer.
  co_await runtime->run_blocking(std::move(store));
  co_return detail;
}

}  // namespace tervalo
