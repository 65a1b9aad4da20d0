// Sending one message: build it, submit it over SMTP with STARTTLS, then keep a copy in the
// Sent mailbox when the page asks for one.
#include <unistd.h>

#include <algorithm>

#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/sending/outgoing_message.hpp"
#include "bridge/imap_adapter/sending/save_to_sent.hpp"
#include "bridge/imap_adapter/sending/send_debug_log.hpp"
#include "net/smtp/smtp_client.hpp"

namespace tervalo {
namespace {

// The name EHLO gives: this computer's host name when it is a plain host name, else
// "localhost" (a name with other characters would make the server refuse the greeting).
std::string helo_name() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "localhost";
  const std::string host(name);
  const bool plain = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
  });
  return plain ? host : std::string("localhost");
}

}  // namespace

asio::awaitable<MailResult<SendOutcome>> ImapAdapter::send_message(SendRequest request) {
  auto message = build_outgoing_message(request);
  if (!message) co_return std::unexpected(std::move(message.error()));

  smtp::Submission submission;
  submission.host = smtp_host;
  submission.port = smtp_port;
  submission.helo_name = helo_name();
  submission.username = smtp_username;
  submission.password = smtp_password;
  submission.sender = message->envelope_sender;
  submission.recipients = message->envelope_recipients;
  submission.message = message->text;
  auto submitted = co_await smtp::submit_message(std::move(submission));
  if (!submitted) co_return std::unexpected("SMTP send: " + submitted.error());

  SendOutcome outcome;
  if (request.save_to_sent) {
    outcome.sent_copy_error = co_await save_to_sent(*this, message->text, send_debug_log_file());
  }
  co_return outcome;
}

}  // namespace tervalo
