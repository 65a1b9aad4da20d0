/*
 * Builds the text of an outgoing multipart/alternative message from a JSON compose object and a
 * boundary. read_message checks the object's members; buildMimeMessage then writes To, the
 * optional Cc and Bcc, Subject and fixed MIME headers, followed by a plain part, an HTML part and
 * the closing delimiter, with every line ending in CRLF. A compose object that fails the check
 * gives the empty string.
 */
#include "email/mime_builder.hpp"

#include <optional>

#include "email/header_encoding.hpp"
#include "email/text_transforms.hpp"
#include "json/json_parse.hpp"

namespace tervalo::engine {

namespace {

// The optionals stay nullopt when the member is absent or null, which is how an omitted Cc is told
// apart from an empty one; an empty string still writes a Cc header.
struct ComposeMessage {
  std::string to;
  std::string subject;
  std::string htmlBody;
  std::optional<std::string> cc;
  std::optional<std::string> bcc;
  std::optional<std::string> textBody;
};

// Required members must be strings; optional ones strings, null or absent.
std::optional<ComposeMessage> read_message(std::string_view message_json) {
  const auto value = json::parse(message_json);
  if (!value || !value->is_object()) return std::nullopt;
  ComposeMessage message;
  for (auto [key, field] : {std::pair<std::string_view, std::string*>{"to", &message.to},
                            {"subject", &message.subject},
                            {"htmlBody", &message.htmlBody}}) {
    const json::Value* member = value->find(key);
    // One required member that is missing or of another type fails the whole read.
    if (member == nullptr || !member->is_string()) return std::nullopt;
    *field = member->as_string();
  }
  for (auto [key, field] :
       {std::pair<std::string_view, std::optional<std::string>*>{"cc", &message.cc},
        {"bcc", &message.bcc},
        {"textBody", &message.textBody}}) {
    const json::Value* member = value->find(key);
    if (member == nullptr || member->is_null()) continue;
    // A present optional member of another type, such as a number, also fails the read.
    if (!member->is_string()) return std::nullopt;
    *field = member->as_string();
  }
  return message;
}

// Writes one part: delimiter line, its two headers, a blank line, the body in quoted-printable,
// and a CRLF before the next delimiter.
void append_part(std::string& out, std::string_view boundary, std::string_view subtype,
                 std::string_view body) {
  out += "--";
  out += boundary;
  out += "\r\nContent-Type: text/";
  out += subtype;
  out += "; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
  out += encodeQuotedPrintable(body);
  out += "\r\n";
}

}  // namespace

std::string buildMimeMessage(std::string_view message_json, std::string_view boundary_text) {
  const std::optional<ComposeMessage> message = read_message(message_json);
  if (!message) return {};
  // Every value that reaches a header loses its line ends, so no value can add a header or
  // end the header block.
  const std::string boundary = withoutLineEnds(boundary_text);
  std::string out = "To: " + encodeAddressHeader("To", message->to) + "\r\n";
  if (message->cc) out += "Cc: " + encodeAddressHeader("Cc", *message->cc) + "\r\n";
  if (message->bcc) out += "Bcc: " + encodeAddressHeader("Bcc", *message->bcc) + "\r\n";
  out += "Subject: " + encodeHeaderText("Subject", message->subject) + "\r\n";
  out += "MIME-Version: 1.0\r\nX-Mailer: Ostrell Vue\r\n";
  out += "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"\r\n\r\n";
  // Without textBody the plain part is derived from the HTML with htmlToText; an empty textBody
  // string is used as it is.
  append_part(out, boundary, "plain",
              message->textBody ? *message->textBody : htmlToText(message->htmlBody));
  append_part(out, boundary, "html", message->htmlBody);
  // The closing delimiter carries the trailing "--" that ends the multipart body.
  out += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace tervalo::engine
