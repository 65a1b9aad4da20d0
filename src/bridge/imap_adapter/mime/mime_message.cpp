/*
 * Parses raw bytes with GMime into a MimeMessage that owns one reference to the GMimeMessage. At
 * construction it flattens the MIME tree into a pre-order part list and picks which leaves serve
 * as text and HTML bodies. list_parts and collect_bodies run once, in the constructor; text_body
 * and html_body later read the chosen parts through body_at, converting when a stored part is the
 * other kind. Every stored GMimeObject pointer is borrowed from the message, so it stays usable
 * only while message_ holds its reference; moves hand that reference over and leave the source
 * null.
 */
#include "bridge/imap_adapter/mime/mime_message.hpp"

#include <utility>

#include "bridge/imap_adapter/mime/body_conversion.hpp"
#include "bridge/imap_adapter/mime/gmime_library.hpp"
#include "util/utf8.hpp"

namespace tervalo {
namespace {

// A container is pushed before its children, and only multiparts are descended. Example:
// multipart/mixed of a text and a PDF gives [mixed, text, pdf], ids 0, 1, 2. A message/rfc822 part
// and everything inside it count as one entry.
void list_parts(GMimeObject* part, std::vector<GMimeObject*>& parts) {
  parts.push_back(part);
  if (!GMIME_IS_MULTIPART(part)) return;  // an attached message stays one part
  GMimeMultipart* multipart = GMIME_MULTIPART(part);
  const int count = g_mime_multipart_get_count(multipart);
  for (int i = 0; i < count; ++i) list_parts(g_mime_multipart_get_part(multipart, i), parts);
}

// Only a disposition that GMime reports as attachment excludes a part from the bodies. A part with
// no Content-Disposition, or an inline one, stays a body candidate.
bool is_attachment(GMimeObject* part) {
  GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(part);
  return disposition != nullptr && g_mime_content_disposition_is_attachment(disposition);
}

// The bodies of one subtree: every inline plain or HTML leaf goes to both lists (read as the
// other kind it is converted), except inside multipart/alternative, where the text list takes
// the first plain alternative and the HTML list the last HTML one, the richest by RFC 2046.
struct Bodies {
  std::vector<GMimePart*> text;
  std::vector<GMimePart*> html;
};

// Leaves are pushed into both lists, so a list can hold parts of either kind. This check asks
// whether the list holds a part that really is the given kind, not one merely copied in.
bool holds(const std::vector<GMimePart*>& bodies, bool (*kind)(GMimeObject*)) {
  for (GMimePart* body : bodies) {
    if (kind(GMIME_OBJECT(body))) return true;
  }
  return false;
}

void collect_bodies(GMimeObject* part, Bodies& out) {
  if (GMIME_IS_MULTIPART(part)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(part);
    const int count = g_mime_multipart_get_count(multipart);
    GMimeContentType* type = g_mime_object_get_content_type(part);
    // Multiparts other than alternative, such as mixed or related, concatenate their children's
    // bodies in order.
    if (!g_mime_content_type_is_type(type, "multipart", "alternative")) {
      for (int i = 0; i < count; ++i) collect_bodies(g_mime_multipart_get_part(multipart, i), out);
      return;
    }
    std::optional<Bodies> plain_side;
    std::optional<Bodies> html_side;
    for (int i = 0; i < count; ++i) {
      Bodies alternative;
      collect_bodies(g_mime_multipart_get_part(multipart, i), alternative);
      // plain_side is set once, from the first alternative with a real text/plain leaf. html_side
      // is overwritten each time, so it ends on the last alternative with a text/html leaf.
      // Example: alternatives [plain, html] give plain_side = the first and html_side = the
      // second.
      if (!plain_side && holds(alternative.text, is_plain_text_part)) plain_side = alternative;
      if (holds(alternative.html, is_html_part)) html_side = alternative;
    }
    // When one kind is missing, both lists draw from the other side, so an HTML-only alternative
    // still yields a text body for body_at to convert. With neither kind present, the alternative
    // adds nothing.
    const Bodies* text_from = plain_side ? &*plain_side : (html_side ? &*html_side : nullptr);
    const Bodies* html_from = html_side ? &*html_side : (plain_side ? &*plain_side : nullptr);
    if (text_from) out.text.insert(out.text.end(), text_from->text.begin(), text_from->text.end());
    if (html_from) out.html.insert(out.html.end(), html_from->html.begin(), html_from->html.end());
    return;
  }
  // Skips leaves that are not GMimeParts, such as attached messages, and parts marked as
  // attachments. Pushing to both lists is what lets a single-body message be read either way.
  if (!GMIME_IS_PART(part) || is_attachment(part)) return;
  if (!is_plain_text_part(part) && !is_html_part(part)) return;
  out.text.push_back(GMIME_PART(part));
  out.html.push_back(GMIME_PART(part));
}

// A position past the end gives nullopt. Content comes through part_content and is converted only
// when the part's kind differs from the request. Example: a text/plain body asked for with as_html
// goes through text_to_html.
std::optional<std::string> body_at(const std::vector<GMimePart*>& bodies, std::size_t position,
                                   bool as_html) {
  if (position >= bodies.size()) return std::nullopt;
  GMimeObject* body = GMIME_OBJECT(bodies[position]);
  std::string text = part_content(body);
  if (is_html_part(body) == as_html) return text;
  return as_html ? text_to_html(text) : html_to_text(text);
}

}  // namespace

// GMime is readied before any call into it. The parser and stream are released once construction
// has been attempted; a null result gives nullopt.
std::optional<MimeMessage> MimeMessage::parse(std::string_view bytes) {
  ensure_gmime_ready();
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  g_object_unref(stream);
  if (message == nullptr) return std::nullopt;
  return MimeMessage(message);
}

// The destructor always unrefs message_, so a reference is added first. Without it, the wrapper
// would release a reference its owner still counts on.
MimeMessage MimeMessage::borrow(GMimeMessage* message) {
  g_object_ref(message);
  return MimeMessage(message);
}

// A message with no top-level MIME part leaves all three lists empty.
MimeMessage::MimeMessage(GMimeMessage* message) : message_(message) {
  GMimeObject* top = g_mime_message_get_mime_part(message_);
  if (top == nullptr) return;
  list_parts(top, parts_);
  Bodies bodies;
  collect_bodies(top, bodies);
  text_bodies_ = std::move(bodies.text);
  html_bodies_ = std::move(bodies.html);
}

MimeMessage::MimeMessage(MimeMessage&& other) noexcept
    : message_(std::exchange(other.message_, nullptr)),
      parts_(std::move(other.parts_)),
      text_bodies_(std::move(other.text_bodies_)),
      html_bodies_(std::move(other.html_bodies_)) {}

// The held reference is released before taking over the other's. The self-check keeps
// self-assignment from releasing the message it keeps.
MimeMessage& MimeMessage::operator=(MimeMessage&& other) noexcept {
  if (this != &other) {
    if (message_ != nullptr) g_object_unref(message_);
    message_ = std::exchange(other.message_, nullptr);
    parts_ = std::move(other.parts_);
    text_bodies_ = std::move(other.text_bodies_);
    html_bodies_ = std::move(other.html_bodies_);
  }
  return *this;
}

MimeMessage::~MimeMessage() {
  if (message_ != nullptr) g_object_unref(message_);
}

std::optional<std::string> MimeMessage::text_body(std::size_t position) const {
  return body_at(text_bodies_, position, false);
}

std::optional<std::string> MimeMessage::html_body(std::size_t position) const {
  return body_at(html_bodies_, position, true);
}

// Text parts are taken from g_mime_text_part_get_text and passed through to_valid_utf8, and that
// buffer is freed with g_free. Other leaves are written through their data wrapper into a memory
// stream. Their bytes are copied into the string before the stream is released, because they are
// read from the stream's byte array.
std::string part_content(GMimeObject* part) {
  if (GMIME_IS_TEXT_PART(part)) {
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
    if (text == nullptr) return {};
    std::string converted = to_valid_utf8(text);
    g_free(text);
    return converted;
  }
  if (!GMIME_IS_PART(part)) return {};  // multipart containers and attached messages
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
  if (content == nullptr) return {};
  GMimeStream* stream = g_mime_stream_mem_new();
  g_mime_data_wrapper_write_to_stream(content, stream);
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  std::string decoded(reinterpret_cast<const char*>(bytes->data), bytes->len);
  g_object_unref(stream);
  return decoded;
}

bool is_html_part(GMimeObject* part) {
  return g_mime_content_type_is_type(g_mime_object_get_content_type(part), "text", "html");
}

bool is_plain_text_part(GMimeObject* part) {
  return g_mime_content_type_is_type(g_mime_object_get_content_type(part), "text", "plain");
}

}  // namespace tervalo
