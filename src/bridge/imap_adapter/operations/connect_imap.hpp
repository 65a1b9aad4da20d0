#pragma once
// Opening an authenticated session and naming the step that failed in an error text.
#include <asio/awaitable.hpp>

#include <expected>
#include <string>
#include <string_view>

#include "net/imap/imap_client.hpp"

namespace tervalo {

class ImapAdapter;

// Why an account's session, or the background work built on one, failed: the text naming the
// failing step, and whether the server refused the account's user name and password. Trying
// a refused login again cannot succeed, and repeated tries can lock the account on the server.
struct ImapFailure {
  std::string text;
  bool login_refused = false;
};

// TCP, TLS and LOGIN with the adapter's settings and time limits. Errors read "IMAP connect: ",
// "IMAP TLS: " or "IMAP login: " followed by the cause. A NO or BAD answer to LOGIN is a
// refused login, unless the server calls its failure temporary ([UNAVAILABLE]).
asio::awaitable<std::expected<imap::Client, ImapFailure>> open_imap_session(
    const ImapAdapter& adapter);

// The same for the operations the page asks for, which report the text alone.
asio::awaitable<std::expected<imap::Client, std::string>> connect_imap(const ImapAdapter& adapter);

// `prefix` and the client's text, for a command that failed before the server had all of it.
// `collect_prefix` and the text when it failed while its responses were read.
std::string step_error(const imap::Error& error, std::string_view prefix,
                       std::string_view collect_prefix);

}  // namespace tervalo
