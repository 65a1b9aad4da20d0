#pragma once
// The asynchronous mail operations every account entry offers. Each operation opens its own
// session, so one backend may run several operations at once. Texts passed in are borrowed
// until the operation completes; errors are texts that name the failing step.
#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/message_records.hpp"
#include "records/send_request.hpp"

namespace tervalo {

template <class T>
using MailResult = std::expected<T, std::string>;

// What search_messages looks for, and where.
struct SearchQuery {
  std::string query;
  std::vector<std::string> mailboxes;  // empty: the default mailboxes
  std::optional<std::string> field;    // absent: the default field
};

// How a send that reached the SMTP server ended for its copy in the Sent mailbox.
struct SendOutcome {
  // Why no copy was stored, when one was asked for and none could be.
  std::optional<std::string> sent_copy_error;
};

class MailBackend {
 public:
  virtual ~MailBackend() = default;

  virtual asio::awaitable<MailResult<std::vector<MailboxInfo>>> list_mailboxes() = 0;
  // `since`: a UID to start after.
  virtual asio::awaitable<MailResult<std::vector<MessageSummary>>> list_messages(
      std::string_view mailbox, std::optional<std::string_view> since, std::uint32_t limit) = 0;
  virtual asio::awaitable<MailResult<MessageDetail>> get_message(std::string_view mailbox,
                                                                 std::string_view uid) = 0;
  virtual asio::awaitable<MailResult<void>> set_flags(std::string_view mailbox,
                                                      std::string_view uid,
                                                      const std::vector<std::string>& flags) = 0;
  virtual asio::awaitable<MailResult<void>> delete_message(std::string_view mailbox,
                                                           std::string_view uid) = 0;
  virtual asio::awaitable<MailResult<void>> delete_messages(
      std::string_view mailbox, const std::vector<std::string>& uids) = 0;
  virtual asio::awaitable<MailResult<void>> move_message(std::string_view mailbox,
                                                         std::string_view uid,
                                                         std::string_view target) = 0;
  virtual asio::awaitable<MailResult<void>> move_messages(std::string_view mailbox,
                                                          const std::vector<std::string>& uids,
                                                          std::string_view target) = 0;
  virtual asio::awaitable<MailResult<void>> set_flags_batch(
      std::string_view mailbox, const std::vector<std::string>& uids,
      const std::vector<std::string>& flags) = 0;
  virtual asio::awaitable<MailResult<SendOutcome>> send_message(SendRequest request) = 0;
  virtual asio::awaitable<MailResult<std::vector<MessageSummary>>> search_messages(
      SearchQuery query) = 0;
  // The part's content as raw bytes.
  virtual asio::awaitable<MailResult<std::string>> get_attachment(std::string_view mailbox,
                                                                  std::string_view uid,
                                                                  std::string_view part_id) = 0;
};

}  // namespace tervalo
