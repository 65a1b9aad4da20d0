#pragma once
// One account's IMAP and SMTP connection parameters, and the mail backend built on them. It
// keeps no connection and no state between operations, and never changes once built.
#include <cstdint>
#include <string>

#include "bridge/imap_adapter/mail_backend.hpp"
#include "net/imap/imap_results.hpp"
#include "records/account_config.hpp"

namespace tervalo {

class Runtime;

inline constexpr std::uint16_t kDefaultImapPort = 993;  // implicit TLS
inline constexpr std::uint16_t kDefaultSmtpPort = 587;  // STARTTLS

class ImapAdapter final : public MailBackend {
 public:
  std::string id;  // names the account's message cache
  std::string imap_host;
  std::uint16_t imap_port = kDefaultImapPort;
  std::string username;
  std::string password;
  std::string smtp_host;
  std::uint16_t smtp_port = kDefaultSmtpPort;
  std::string smtp_username;
  std::string smtp_password;
  // Where the message cache's SQLite work runs; set by connection_params_from_config.
  Runtime* runtime = nullptr;
  // Time limits of every IMAP session; tests shorten them to meet a stalled server quickly.
  imap::Limits imap_limits;

  asio::awaitable<MailResult<std::vector<MailboxInfo>>> list_mailboxes() override;
  asio::awaitable<MailResult<std::vector<MessageSummary>>> list_messages(
      std::string_view mailbox, std::optional<std::string_view> since,
      std::uint32_t limit) override;
  asio::awaitable<MailResult<MessageDetail>> get_message(std::string_view mailbox,
                                                         std::string_view uid) override;
  asio::awaitable<MailResult<void>> set_flags(std::string_view mailbox, std::string_view uid,
                                              const std::vector<std::string>& flags) override;
  asio::awaitable<MailResult<void>> delete_message(std::string_view mailbox,
                                                   std::string_view uid) override;
  asio::awaitable<MailResult<void>> delete_messages(std::string_view mailbox,
                                                    const std::vector<std::string>& uids) override;
  asio::awaitable<MailResult<void>> move_message(std::string_view mailbox, std::string_view uid,
                                                 std::string_view target) override;
  asio::awaitable<MailResult<void>> move_messages(std::string_view mailbox,
                                                  const std::vector<std::string>& uids,
                                                  std::string_view target) override;
  asio::awaitable<MailResult<void>> set_flags_batch(std::string_view mailbox,
                                                    const std::vector<std::string>& uids,
                                                    const std::vector<std::string>& flags) override;
  asio::awaitable<MailResult<SendOutcome>> send_message(SendRequest request) override;
  asio::awaitable<MailResult<std::vector<MessageSummary>>> search_messages(
      SearchQuery query) override;
  asio::awaitable<MailResult<std::string>> get_attachment(std::string_view mailbox,
                                                          std::string_view uid,
                                                          std::string_view part_id) override;
};

// The parameters of the account: absent hosts become "", absent ports the defaults; SMTP logs
// in with the IMAP credentials. The other fields of the record have no effect on mail. The
// runtime's blocking pool runs the adapter's cache work and must outlive the adapter.
ImapAdapter connection_params_from_config(const AccountConfig& config, Runtime& runtime);

}  // namespace tervalo
