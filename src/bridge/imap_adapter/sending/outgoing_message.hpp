#pragma once
// Builds the MIME message of an outgoing mail and its SMTP envelope.
//
// Headers: From, Subject, To, Cc (when not empty), Date (UTC), Message-ID, In-Reply-To and
// References (from the request, so replies thread), MIME-Version. Bcc recipients stand only in
// the envelope. Body: multipart/alternative of text/plain and, when there is HTML, text/html;
// with attachments, that alternative is the first part of a multipart/mixed. Every part is
// 7bit, quoted-printable or base64, except a message/rfc822 attachment, which goes verbatim
// as 8bit.
#include <expected>
#include <string>
#include <vector>

#include "records/send_request.hpp"

namespace tervalo {

struct OutgoingMessage {
  std::string text;  // the formatted message with CRLF line ends, as submitted and saved
  std::string envelope_sender;
  std::vector<std::string> envelope_recipients;  // To, then Cc, then Bcc
};

// The error names the failing step: "Invalid from: ", "Invalid to: ", "Invalid cc: ",
// "Invalid bcc: ", "Invalid attachment name: ", "Attachment decode: " or "Build: ", followed by
// the reason.
std::expected<OutgoingMessage, std::string> build_outgoing_message(const SendRequest& request);

}  // namespace tervalo
