#pragma once
// Opening an authenticated session and naming the step that failed in an error text.
#include <asio/awaitable.hpp>

#include <expected>
#include <string>
#include <string_view>

#include "net/imap/imap_client.hpp"

namespace tervalo {

class ImapAdapter;

// TCP, TLS and LOGIN with the adapter's settings and time limits. Errors read "IMAP connect: ",
// "IMAP TLS: " or "IMAP login: " followed by the cause.
asio::awaitable<std::expected<imap::Client, std::string>> connect_imap(const ImapAdapter& adapter);

// `prefix` and the client's text, for a command that failed before the server had all of it.
// `collect_prefix` and the text when it failed while its responses were read.
std::string step_error(const imap::Error& error, std::string_view prefix, std::string_view collect_prefix);

}  // namespace tervalo
