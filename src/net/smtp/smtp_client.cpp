/*
 * Submits one message over SMTP and reports the first step that fails as an error text.
 * submit_message checks the submission's fields before any network traffic, opens a Connection,
 * and hands both to a Dialogue, which runs the steps strictly in order: greeting, EHLO, STARTTLS
 * and the TLS handshake, a second EHLO, authentication, the envelope, the data and QUIT. Each step
 * returns early on a transport error or an unexpected reply code, and refused formats a refusal as
 * the step name plus the server's reply. Dialogue only borrows the Connection and the Submission,
 * which live in submit_message's coroutine frame for the whole run.
 */
#include "net/smtp/smtp_client.hpp"

#include <utility>

#include "net/smtp/smtp_message_data.hpp"
#include "util/base64.hpp"

namespace tervalo::smtp {
namespace {

using Failure = std::unexpected<std::string>;

// Texts that go into command lines must not end the line early or smuggle in a command.
bool fits_command_line(const std::string& text) {
  // The string_view is built with length 3 so that the NUL byte is part of the searched set; a
  // plain C string would end at the NUL and leave only CR and LF. For example, "a\0b" is refused.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// An address goes between "<" and ">", so a bracket or a space inside it would end the address
// early. For example, "x@y> SIZE=1" is refused.
bool fits_angle_brackets(const std::string& address) {
  return fits_command_line(address) && address.find_first_of("<> ") == std::string::npos;
}

// For example, step "DATA" and reply {554, {"no"}} give "DATA: 554 no".
Failure refused(const std::string& step, const Reply& reply) {
  return Failure(step + ": " + reply.describe());
}

// Holds no state of its own beyond the two references, so every decision comes from the server's
// replies and the submission.
class Dialogue {
 public:
  Dialogue(Connection& connection, const Submission& submission)
      : connection_(connection), submission_(submission) {}

  // The order guarantees that credentials are only sent after start_tls has succeeded. A server
  // without STARTTLS is dropped after the first EHLO, before anything else is sent.
  asio::awaitable<std::expected<void, std::string>> run() {
    auto greeting = co_await connection_.read_reply();
    if (!greeting) co_return Failure(std::move(greeting.error()));
    if (greeting->code != 220) co_return refused("greeting", *greeting);

    auto plain = co_await ehlo();
    if (!plain) co_return Failure(std::move(plain.error()));
    if (!plain->has("STARTTLS")) co_return Failure(std::string("server does not offer STARTTLS"));
    auto starttls = co_await connection_.command("STARTTLS");
    if (!starttls) co_return Failure(std::move(starttls.error()));
    if (starttls->code != 220) co_return refused("STARTTLS", *starttls);
    // The configured host, not an address the resolver returned, is what the certificate must
    // match and what is sent as SNI.
    auto secured = co_await connection_.start_tls(submission_.host);
    if (!secured) co_return Failure(std::move(secured.error()));

    // What the server announced before TLS may have been tampered with: ask again.
    auto extensions = co_await ehlo();
    if (!extensions) co_return Failure(std::move(extensions.error()));
    // Authentication and transfer only look at the extensions announced over TLS; the plain-text
    // set was used for the STARTTLS check alone.
    auto authenticated = co_await authenticate(*extensions);
    if (!authenticated) co_return authenticated;

    auto delivered = co_await transfer(*extensions);
    if (!delivered) co_return delivered;
    co_await connection_.command("QUIT");  // the message is accepted; QUIT's answer is moot
    co_return std::expected<void, std::string>{};
  }

 private:
  // Used twice, before and after TLS, with the same name. Only a 250 reply yields Extensions.
  asio::awaitable<std::expected<Extensions, std::string>> ehlo() {
    auto reply = co_await connection_.command("EHLO " + submission_.helo_name);
    if (!reply) co_return Failure(std::move(reply.error()));
    if (reply->code != 250) co_return refused("EHLO", *reply);
    co_return Extensions(*reply);
  }

  // PLAIN is preferred when the server offers both mechanisms; LOGIN is tried only without PLAIN.
  asio::awaitable<std::expected<void, std::string>> authenticate(const Extensions& extensions) {
    const std::string& user = submission_.username;
    const std::string& password = submission_.password;
    if (extensions.offers_auth("PLAIN")) {
      // The reply is described, never the command: it carries the password.
      std::string credentials = std::string(1, '\0') + user + std::string(1, '\0') + password;
      // The credentials go as the initial response in the same command line, so success takes one
      // round trip ending in 235.
      auto reply = co_await connection_.command("AUTH PLAIN " + base64_encode(credentials));
      if (!reply) co_return Failure(std::move(reply.error()));
      if (reply->code != 235) co_return refused("AUTH PLAIN", *reply);
      co_return std::expected<void, std::string>{};
    }
    if (extensions.offers_auth("LOGIN")) {
      auto reply = co_await connection_.command("AUTH LOGIN");
      if (!reply) co_return Failure(std::move(reply.error()));
      // Each turn first expects a 334 prompt, then answers it with the base64 of the user name,
      // then of the password. A full exchange is 334, user, 334, password, 235; an early 235 or
      // 535 is refused at the check at the top of the next turn, or at the check after the loop.
      for (const std::string* answer : {&user, &password}) {
        if (reply->code != 334) co_return refused("AUTH LOGIN", *reply);
        reply = co_await connection_.command(base64_encode(*answer));
        if (!reply) co_return Failure(std::move(reply.error()));
      }
      if (reply->code != 235) co_return refused("AUTH LOGIN", *reply);
      co_return std::expected<void, std::string>{};
    }
    co_return Failure(std::string("server offers neither AUTH PLAIN nor AUTH LOGIN"));
  }

  // Runs MAIL FROM, one RCPT TO per recipient, DATA, and the message itself. Success means the
  // final 250 after the terminating dot.
  asio::awaitable<std::expected<void, std::string>> transfer(const Extensions& extensions) {
    std::string mail_from = "MAIL FROM:<" + submission_.sender + ">";
    // An 8-bit message against a server without 8BITMIME is refused locally, before MAIL FROM is
    // sent.
    if (has_8bit_bytes(submission_.message)) {
      if (!extensions.has("8BITMIME")) {
        co_return Failure(
            std::string("the message holds 8-bit data and the server lacks 8BITMIME"));
      }
      mail_from += " BODY=8BITMIME";
    }
    auto reply = co_await connection_.command(mail_from);
    if (!reply) co_return Failure(std::move(reply.error()));
    if (reply->code != 250) co_return refused("MAIL FROM <" + submission_.sender + ">", *reply);

    // Stops at the first refused recipient. 251 counts as accepted alongside 250.
    for (const auto& recipient : submission_.recipients) {
      reply = co_await connection_.command("RCPT TO:<" + recipient + ">");
      if (!reply) co_return Failure(std::move(reply.error()));
      if (reply->code != 250 && reply->code != 251) {
        co_return refused("RCPT TO <" + recipient + ">", *reply);
      }
    }

    reply = co_await connection_.command("DATA");
    if (!reply) co_return Failure(std::move(reply.error()));
    if (reply->code != 354) co_return refused("DATA", *reply);
    // encode_message_data stuffs dots and appends the ending ".\r\n", so the next reply is the
    // server's verdict on the whole message.
    auto written = co_await connection_.write(encode_message_data(submission_.message));
    if (!written) co_return Failure(std::move(written.error()));
    reply = co_await connection_.read_reply();
    if (!reply) co_return Failure(std::move(reply.error()));
    if (reply->code != 250) co_return refused("message", *reply);
    co_return std::expected<void, std::string>{};
  }

  // Both references point into submit_message's frame; a Dialogue must not outlive that call.
  Connection& connection_;
  const Submission& submission_;
};

}  // namespace

// The Submission is taken by value so that the coroutine frame owns it across every suspension the
// Dialogue's references span.
asio::awaitable<std::expected<void, std::string>> submit_message(Submission submission,
                                                                 Limits limits) {
  // Every field that goes into a command line is checked here, before connecting, so a malformed
  // value never reaches the server.
  if (!fits_command_line(submission.helo_name) || !fits_command_line(submission.username) ||
      !fits_command_line(submission.password)) {
    co_return Failure(std::string("line break in the host name or the credentials"));
  }
  if (!fits_angle_brackets(submission.sender)) {
    co_return Failure("invalid envelope sender: " + submission.sender);
  }
  for (const auto& recipient : submission.recipients) {
    if (!fits_angle_brackets(recipient))
      co_return Failure("invalid envelope recipient: " + recipient);
  }
  // Checked after the per-recipient loop, which does nothing for an empty list.
  if (submission.recipients.empty()) co_return Failure(std::string("no envelope recipient"));

  auto connection = co_await Connection::open(submission.host, submission.port, limits);
  if (!connection) co_return Failure(std::move(connection.error()));
  // The first dereference unwraps the expected, the second the unique_ptr; the Connection is
  // closed when that pointer goes out of scope at the end of the call.
  Dialogue dialogue(**connection, submission);
  co_return co_await dialogue.run();
}

}  // namespace tervalo::smtp
