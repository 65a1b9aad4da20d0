#include "bridge/imap_adapter/operations/connect_imap.hpp"
#include "bridge/imap_adapter/imap_adapter.hpp"

namespace tervalo {
namespace {

// The server answered LOGIN itself, and not with a failure it calls temporary (RFC 5530).
bool is_login_refusal(const imap::Error& error) {
  const bool answered = error.kind == imap::ErrorKind::no || error.kind == imap::ErrorKind::bad;
  return answered && error.code != "UNAVAILABLE";
}

}  // namespace

asio::awaitable<std::expected<imap::Client, ImapFailure>> open_imap_session(
    const ImapAdapter& adapter) {
  auto client =
      co_await imap::Client::connect(adapter.imap_host, adapter.imap_port, adapter.imap_limits);
  if (!client) co_return std::unexpected(ImapFailure{std::move(client.error())});
  // The greeting arrives among the untagged responses before LOGIN's completion. A refused
  // LOGIN drops the connection when the client goes out of scope, without LOGOUT.
  auto logged_in = co_await client->login(adapter.username, adapter.password);
  if (!logged_in) {
    co_return std::unexpected(
        ImapFailure{"IMAP login: " + logged_in.error().text, is_login_refusal(logged_in.error())});
  }
  co_return std::move(*client);
}

asio::awaitable<std::expected<imap::Client, std::string>> connect_imap(const ImapAdapter& adapter) {
  auto session = co_await open_imap_session(adapter);
  if (!session) co_return std::unexpected(std::move(session.error().text));
  co_return std::move(*session);
}

std::string step_error(const imap::Error& error, std::string_view prefix,
                       std::string_view collect_prefix) {
  return std::string(error.stage == imap::Stage::sending ? prefix : collect_prefix) + error.text;
}

}  // namespace tervalo
