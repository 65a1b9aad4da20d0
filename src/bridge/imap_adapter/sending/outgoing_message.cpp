/*
 * Turns a SendRequest into formatted MIME text and an SMTP envelope using GMime.
 * build_outgoing_message validates every address first, then sets the headers and builds a
 * multipart/alternative body from text_part parts. With attachments, it wraps that body in a
 * multipart/mixed holding one attachment_part per attachment, and format_message writes the
 * result. Helpers return new references that the caller puts in a GObjectPtr at once, so any early
 * return releases them. Address failures return before any GMime object exists, while attachment
 * failures arise partway through the build.
 */
#include "bridge/imap_adapter/sending/outgoing_message.hpp"

#include <gmime/gmime.h>

#include <memory>
#include <string_view>

#include "bridge/imap_adapter/mime/attachment_names.hpp"
#include "bridge/imap_adapter/mime/gmime_library.hpp"
#include "bridge/imap_adapter/sending/attachment_bytes.hpp"
#include "bridge/imap_adapter/sending/outgoing_address.hpp"

namespace tervalo {
namespace {

using Failure = std::unexpected<std::string>;

// Deleter for strings that must be released with g_free, such as the generated Message-ID.
struct GFreeRelease {
  void operator()(gpointer memory) const { g_free(memory); }
};

// Releases the one GObject reference a GObjectPtr owns.
struct GObjectRelease {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

// RFC 2045 token: what a MIME type and subtype are made of.
bool is_mime_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Control characters, space, DEL and every non-ASCII byte are refused, as are the tspecials in
    // the string below.
    if (byte <= 0x20 || byte >= 0x7F) return false;
    if (std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos) return false;
  }
  return true;
}

// "type/subtype" with optional parameters; the page's guess may be empty or a bare word.
bool looks_like_mime_type(std::string_view text) {
  const std::size_t slash = text.find('/');
  // A slash is required, so "" and "pdf" fail and attachment_part falls back to text/plain.
  if (slash == std::string_view::npos) return false;
  const std::size_t end = text.find(';');
  auto trim = [](std::string_view part) {
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
    return part;
  };
  // A ';' before the slash means the slash sits inside a parameter. For "text/plain;
  // charset=utf-8" the parts checked are "text" and "plain", trimmed of blanks; the parameters are
  // checked only for CR and LF.
  if (end != std::string_view::npos && end < slash) return false;
  return is_mime_token(trim(text.substr(0, slash))) &&
         is_mime_token(
             trim(text.substr(slash + 1, end == std::string_view::npos ? std::string_view::npos
                                                                       : end - slash - 1))) &&
         text.find_first_of("\r\n") == std::string_view::npos;
}

void add_mailboxes(GMimeMessage* message, GMimeAddressType type,
                   const std::vector<Address>& addresses) {
  // The list belongs to the message, so mailboxes added to it appear in that header. An empty name
  // is passed as null, so no empty display name is written.
  InternetAddressList* list = g_mime_message_get_addresses(message, type);
  for (const auto& address : addresses) {
    InternetAddress* mailbox = internet_address_mailbox_new(
        address.name.empty() ? nullptr : address.name.c_str(), address.email.c_str());
    internet_address_list_add(list, mailbox);
    // Only the local reference from internet_address_mailbox_new is dropped here; the mailbox
    // stays in the list.
    g_object_unref(mailbox);
  }
}

std::expected<void, std::string> check_all(const std::vector<Address>& addresses,
                                           const char* prefix) {
  // Stops at the first bad address and prefixes its reason, as in "Invalid to: " followed by
  // "Invalid email user".
  for (const auto& address : addresses) {
    if (auto checked = check_outgoing_address(address); !checked) {
      return Failure(prefix + checked.error());
    }
  }
  return {};
}

// The message ids of an In-Reply-To or References text, written "<a@b> <c@d>"; anything that
// is not a message id is dropped, so the header cannot carry other text.
std::string message_id_list(const std::string& text) {
  // GMime parses the text into message ids, and ids holding a line break, angle bracket or space
  // are skipped. The kept ids are re-wrapped in angle brackets and joined by single spaces, so no
  // other text from the request reaches the header.
  GMimeReferences* references = g_mime_references_parse(nullptr, text.c_str());
  if (references == nullptr) return {};
  std::string written;
  for (int i = 0; i < g_mime_references_length(references); ++i) {
    std::string_view id = g_mime_references_get_message_id(references, i);
    if (id.find_first_of("\r\n<> ") != std::string_view::npos) continue;
    if (!written.empty()) written += ' ';
    written += "<" + std::string(id) + ">";
  }
  // An unparsable text, or one with no usable id, yields an empty string, and the caller then
  // omits the header.
  g_mime_references_free(references);
  return written;
}

GMimeObject* text_part(const char* subtype, const std::string& text) {
  GMimeTextPart* part = g_mime_text_part_new_with_subtype(subtype);
  // The text is set before the encoding is chosen, because GMime judges the best encoding from the
  // content. The caller owns the returned reference.
  g_mime_text_part_set_text(part, text.c_str());
  g_mime_text_part_set_charset(part, "utf-8");
  g_mime_part_set_content_encoding(
      GMIME_PART(part),
      g_mime_part_get_best_content_encoding(GMIME_PART(part), GMIME_ENCODING_CONSTRAINT_7BIT));
  return GMIME_OBJECT(part);
}

GMimeObject* alternative_body(const SendRequest& request) {
  GMimeMultipart* alternative = g_mime_multipart_new_with_subtype("alternative");
  // The plain part is added even when text_body is empty. The GObjectPtr releases the local
  // reference once the multipart has the part.
  GObjectPtr<GMimeObject> plain(text_part("plain", request.text_body));
  g_mime_multipart_add(alternative, plain.get());
  if (!request.html_body.empty()) {
    GObjectPtr<GMimeObject> html(text_part("html", request.html_body));
    g_mime_multipart_add(alternative, html.get());
  }
  return GMIME_OBJECT(alternative);
}

std::expected<GMimeObject*, std::string> attachment_part(const AttachmentData& attachment) {
  // GMime would write a line break of the name inside the quoted parameter as it stands.
  if (auto name = check_outgoing_attachment_name(attachment.filename); !name) {
    return Failure(std::move(name.error()));
  }
  // The name is checked before the data is decoded, so an attachment that is bad in both reports
  // its name.
  auto bytes = decode_attachment_data(attachment.data_base64);
  if (!bytes) return Failure("Attachment decode: " + bytes.error());

  // An attached message is carried as it came; anything else gets a 7-bit-safe encoding.
  const bool verbatim_message = attachment.content_type == "message/rfc822";
  // Only the exact text "message/rfc822" selects verbatim 8bit. A type that does not look like
  // type/subtype, including an empty one, becomes text/plain in UTF-8.
  const std::string content_type = looks_like_mime_type(attachment.content_type)
                                       ? attachment.content_type
                                       : std::string("text/plain; charset=utf-8");
  GMimePart* part = g_mime_part_new();
  GObjectPtr<GMimeContentType> type(g_mime_content_type_parse(nullptr, content_type.c_str()));
  g_mime_object_set_content_type(GMIME_OBJECT(part), type.get());
  g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
  // format_message writes this parameter with RFC 2231 encoding, so a name beyond ASCII can still
  // be carried.
  g_mime_part_set_filename(part, attachment.filename.c_str());

  GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes->data(), bytes->size()));
  GObjectPtr<GMimeDataWrapper> content(
      g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(part, content.get());
  // The encoding is chosen only after set_content, since GMime judges the best one from the part's
  // bytes.
  g_mime_part_set_content_encoding(
      part, verbatim_message
                ? GMIME_CONTENT_ENCODING_8BIT
                : g_mime_part_get_best_content_encoding(part, GMIME_ENCODING_CONSTRAINT_7BIT));
  // The caller owns the part; every failure above returns before the part is created.
  return GMIME_OBJECT(part);
}

std::string format_message(GMimeMessage* message) {
  GMimeFormatOptions* options = g_mime_format_options_new();
  // The output uses CRLF line ends, as SMTP submission and IMAP APPEND both expect, and RFC 2231
  // for parameters such as non-ASCII file names.
  g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
  g_mime_format_options_set_param_encoding_method(options, GMIME_PARAM_ENCODING_METHOD_RFC2231);
  GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
  g_mime_object_write_to_stream(GMIME_OBJECT(message), options, stream.get());
  g_mime_format_options_free(options);
  // The byte array belongs to the stream, so its contents are copied into a string before stream
  // is released at the end of scope.
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

}  // namespace

std::expected<OutgoingMessage, std::string> build_outgoing_message(const SendRequest& request) {
  // GMime must be set up before any of its calls below.
  ensure_gmime_ready();
  // All addresses are checked before the message is created, in the order From, then each To, Cc
  // and Bcc, so the first bad one decides the error.
  if (auto sender = check_outgoing_address(request.from); !sender) {
    return Failure("Invalid from: " + sender.error());
  }
  for (auto [list, prefix] :
       {std::pair{&request.to, "Invalid to: "}, std::pair{&request.cc, "Invalid cc: "},
        std::pair{&request.bcc, "Invalid bcc: "}}) {
    if (auto checked = check_all(*list, prefix); !checked) return Failure(checked.error());
  }

  GObjectPtr<GMimeMessage> message(g_mime_message_new(FALSE));
  // From goes through the same list helper as To and Cc; Bcc is not added to any header here.
  add_mailboxes(message.get(), GMIME_ADDRESS_TYPE_FROM, {request.from});
  g_mime_message_set_subject(message.get(), request.subject.c_str(), "utf-8");
  add_mailboxes(message.get(), GMIME_ADDRESS_TYPE_TO, request.to);
  add_mailboxes(message.get(), GMIME_ADDRESS_TYPE_CC, request.cc);

  // The date is the current time in UTC, so it is written with the offset +0000.
  GDateTime* now = g_date_time_new_now_utc();
  g_mime_message_set_date(message.get(), now);
  g_date_time_unref(now);
  std::unique_ptr<char, GFreeRelease> message_id(
      g_mime_utils_generate_message_id(address_domain(request.from.email).c_str()));
  g_mime_message_set_message_id(message.get(), message_id.get());
  for (auto [header, value] : {std::pair{"In-Reply-To", &request.in_reply_to},
                               std::pair{"References", &request.references}}) {
    // An absent optional adds no header, and neither does a text without a usable message id.
    if (!*value) continue;
    const std::string ids = message_id_list(**value);
    if (!ids.empty())
      g_mime_object_set_header(GMIME_OBJECT(message.get()), header, ids.c_str(), nullptr);
  }

  GObjectPtr<GMimeObject> body(alternative_body(request));
  // Without attachments, the alternative is the whole body. With them, it becomes the first part
  // of a mixed multipart, and body is reassigned to own the mixed one, dropping its reference to
  // the alternative.
  if (!request.attachments.empty()) {
    GObjectPtr<GMimeObject> mixed(GMIME_OBJECT(g_mime_multipart_new_with_subtype("mixed")));
    g_mime_multipart_add(GMIME_MULTIPART(mixed.get()), body.get());
    for (const auto& attachment : request.attachments) {
      auto part = attachment_part(attachment);
      // The first bad attachment aborts the build; message, body and mixed are all released by
      // their GObjectPtr.
      if (!part) return Failure(std::move(part.error()));
      GObjectPtr<GMimeObject> owned(*part);
      g_mime_multipart_add(GMIME_MULTIPART(mixed.get()), owned.get());
    }
    body = std::move(mixed);
  }
  g_mime_message_set_mime_part(message.get(), body.get());

  OutgoingMessage outgoing;
  outgoing.envelope_sender = request.from.email;
  // Envelope order is To, then Cc, then Bcc; two To, one Cc and one Bcc give four recipients in
  // that order.
  for (const auto* list : {&request.to, &request.cc, &request.bcc}) {
    for (const auto& address : *list) outgoing.envelope_recipients.push_back(address.email);
  }
  // This check comes after the body is built, so a request with no recipients and a bad attachment
  // reports the attachment.
  if (outgoing.envelope_recipients.empty()) {
    return Failure(std::string("Build: missing destination address, invalid envelope"));
  }
  outgoing.text = format_message(message.get());
  return outgoing;
}

}  // namespace tervalo
