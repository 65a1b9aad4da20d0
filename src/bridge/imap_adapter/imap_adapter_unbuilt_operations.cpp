// Mail operations whose IMAP and SMTP work is not in this build yet. No command reaches them:
// the mail commands still answer that they are not available. Each operation leaves this file
// when its real body arrives in a file of its own.
#include "bridge/imap_adapter/imap_adapter.hpp"

namespace tervalo {
namespace {

std::unexpected<std::string> not_available() {
  return std::unexpected(std::string("not available yet"));
}

}  // namespace

asio::awaitable<MailResult<void>> ImapAdapter::set_flags(std::string_view, std::string_view,
                                                         const std::vector<std::string>&) {
  co_return not_available();
}

asio::awaitable<MailResult<void>> ImapAdapter::delete_message(std::string_view, std::string_view) {
  co_return not_available();
}

asio::awaitable<MailResult<void>> ImapAdapter::delete_messages(std::string_view,
                                                               const std::vector<std::string>&) {
  co_return not_available();
}

asio::awaitable<MailResult<void>> ImapAdapter::move_message(std::string_view, std::string_view,
                                                            std::string_view) {
  co_return not_available();
}

asio::awaitable<MailResult<void>> ImapAdapter::move_messages(std::string_view,
                                                             const std::vector<std::string>&,
                                                             std::string_view) {
  co_return not_available();
}

asio::awaitable<MailResult<void>> ImapAdapter::set_flags_batch(std::string_view,
                                                               const std::vector<std::string>&,
                                                               const std::vector<std::string>&) {
  co_return not_available();
}

asio::awaitable<MailResult<void>> ImapAdapter::send_message(SendRequest) {
  co_return not_available();
}

asio::awaitable<MailResult<std::vector<MessageSummary>>> ImapAdapter::search_messages(SearchQuery) {
  co_return not_available();
}

}  // namespace tervalo
