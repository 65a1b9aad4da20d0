#pragma once
// Message submission over SMTP (RFC 5321, 6409): plain-text connect, EHLO, STARTTLS (required:
// credentials never travel in the clear), EHLO again, AUTH PLAIN or else AUTH LOGIN, the
// envelope, DATA, QUIT. Nothing carries over between submissions.
#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "net/smtp/smtp_connection.hpp"

namespace tervalo::smtp {

struct Submission {
  std::string host;
  std::uint16_t port = 587;
  std::string helo_name;  // the name this computer gives in EHLO
  std::string username;
  std::string password;
  std::string sender;                   // envelope sender address, without angle brackets
  std::vector<std::string> recipients;  // envelope recipient addresses
  std::string message;                  // the formatted message, CRLF line ends
};

// Succeeds when the server accepted the message for delivery. The error describes the failing
// step and, for a refusal, the server's reply ("RCPT TO <x@y>: 550 5.1.1 no such user"); it
// never holds the credentials.
asio::awaitable<std::expected<void, std::string>> submit_message(Submission submission,
                                                                 Limits limits = {});

}  // namespace tervalo::smtp
