/*
 * Turns a folderMessage's element tree into the full-message JSON record. parseFullEmail takes the
 * first folderMessage and reads its headers once into a table. It then walks the EMail subtree
 * with find_bodies for the displayed bodies, collect_attachments for the attachment list and
 * find_sync_request for a sharing offer, while findInvitation supplies any calendar invitation. An
 * attached rfc822 message becomes one attachment whose own summary, bodies and attachments are
 * built through write_attached_message. find_bodies skips such messages so their bodies never
 * replace the outer ones.
 */
#include "email/full_email.hpp"

#include <array>
#include <optional>
#include <vector>

#include "email/calendar_invitation.hpp"
#include "email/mail_element.hpp"
#include "json/json_record_writer.hpp"
#include "utils/server_date.hpp"

namespace tervalo::engine {

namespace {

// The header names in ascending byte order, the order the headers object is written in.
constexpr std::array<std::string_view, 10> header_names = {
    "Bcc",        "Cc",         "Date",     "From",    "In-Reply-To",
    "Message-ID", "References", "Reply-To", "Subject", "To"};

// These three may repeat in the EMail element, so all their values are joined; other headers take
// only their first value.
bool is_list_header(std::string_view name) {
  return name == "To" || name == "Cc" || name == "Bcc";
}

bool is_mime(const MailElement& element, std::string_view type, std::string_view subtype) {
  return element.tag == "MIME" && stringAttribute(element, "type") == type &&
         stringAttribute(element, "subtype") == subtype;
}

// Everything beneath a message/rfc822 part belongs to the attached message, which body search and
// attachment listing both treat as one unit.
bool is_attached_message(const MailElement& element) {
  return is_mime(element, "message", "rfc822");
}

struct Bodies {
  std::string_view html;
  std::string_view text;
};

// The last text/html and text/plain parts in document order, outside attached messages.
void find_bodies(const MailElement& element, Bodies& bodies) {
  // Stopping here keeps an attached message's bodies from overriding the outer ones, since a later
  // match replaces an earlier one.
  if (is_attached_message(element)) return;
  if (element.text && is_mime(element, "text", "html")) bodies.html = *element.text;
  if (element.text && is_mime(element, "text", "plain")) bodies.text = *element.text;
  for (const MailElement& child : element.children) find_bodies(child, bodies);
}

// A missing attribute reads as "", which callers treat like an empty one when choosing a fallback.
std::string_view non_empty_attribute(const MailElement& element, std::string_view key) {
  return stringAttribute(element, key).value_or("");
}

std::optional<std::string_view> content_id(const MailElement& element) {
  // contentID is preferred; Content-ID is consulted only when contentID is absent.
  if (auto id = stringAttribute(element, "contentID")) return id;
  return stringAttribute(element, "Content-ID");
}

void collect_attachments(const MailElement& element, std::string& list);

void write_attached_message(const MailElement& part, std::string& out) {
  const MailElement* inner = firstChild(part, "EMail");
  // When the part holds no EMail, this empty element is read instead, so the innerEmail summary is
  // still written with empty headers and bodies.
  const MailElement empty;
  const MailElement& email = inner == nullptr ? empty : *inner;
  const std::string subject = firstChildValue(email, "Subject");
  std::string_view filename = non_empty_attribute(part, "Disposition-filename");
  if (filename.empty()) filename = non_empty_attribute(part, "Type-name");
  // Filename order is Disposition-filename, then Type-name, then the subject: "Notes" gives
  // "Notes.eml", and no subject gives "message.eml".
  const std::string subject_file = subject.empty() ? "message.eml" : subject + ".eml";
  if (filename.empty()) filename = subject_file;

  json::RecordWriter entry(out);
  entry.text("partId", non_empty_attribute(part, "partID"));
  entry.text("filename", filename);
  entry.text("type", "message/rfc822");
  entry.unsigned_number("size", decimalAttribute(part, "estimatedSize").value_or(0));
  if (const auto id = content_id(part)) entry.text("contentID", *id);
  entry.text("disposition", stringAttribute(part, "disposition").value_or("attachment"));

  Bodies bodies;
  find_bodies(email, bodies);
  json::RecordWriter summary(entry.member("innerEmail"));
  summary.text("subject", subject.empty() ? "(No Subject)" : subject);
  summary.text("from", firstChildValue(email, "From"));
  summary.text("to", joinAddresses(childValues(email, "To")));
  summary.text_unless_empty("cc", joinAddresses(childValues(email, "Cc")));
  summary.text("date", firstChildValue(email, "Date"));
  summary.text("htmlBody", bodies.html);
  summary.text("textBody", bodies.text);
  std::string attachments;
  for (const MailElement& child : email.children) {
    // Only MIME children of the inner EMail are searched, and nested attached messages get their
    // own innerEmail in turn.
    if (child.tag == "MIME") collect_attachments(child, attachments);
  }
  // Collection leaves the list open, so its bracket is closed here, or "[]" is written when no
  // entry opened it.
  summary.member("attachments") += attachments.empty() ? "[]" : attachments + "]";
}

void write_attachment(const MailElement& part, std::optional<std::string_view> id,
                      std::string& out) {
  std::string_view type = non_empty_attribute(part, "type");
  std::string_view subtype = non_empty_attribute(part, "subtype");
  std::string_view filename = non_empty_attribute(part, "Disposition-filename");
  if (filename.empty()) filename = non_empty_attribute(part, "Type-name");
  json::RecordWriter entry(out);
  entry.text("partId", non_empty_attribute(part, "partID"));
  // A part with type "image", no subtype and no filename becomes "attachment" of type
  // "image/octet-stream".
  entry.text("filename", filename.empty() ? "attachment" : filename);
  entry.text("type", std::string(type.empty() ? "application" : type) + "/" +
                         std::string(subtype.empty() ? "octet-stream" : subtype));
  entry.unsigned_number("size", decimalAttribute(part, "estimatedSize").value_or(0));
  if (id) entry.text("contentID", *id);
  // Plain parts default to inline, unlike attached messages, which default to attachment.
  entry.text("disposition", stringAttribute(part, "disposition").value_or("inline"));
}

// Appends the attachment entries of element's subtree to list, an open JSON array ("" while
// empty, then "[" and the entries); the caller closes it.
void collect_attachments(const MailElement& element, std::string& list) {
  if (element.tag == "MIME") {
    if (is_attached_message(element)) {
      list += list.empty() ? '[' : ',';
      write_attached_message(element, list);
      // The attached message's own parts go inside its innerEmail, so the walk does not descend
      // further here.
      return;
    }
    const std::optional<std::string_view> id = content_id(element);
    const std::optional<std::string_view> disposition = stringAttribute(element, "disposition");
    // A part that find_bodies uses as a body is listed here too when it has one of these
    // dispositions or a content ID.
    if (disposition == "attachment" || disposition == "inline" || id) {
      list += list.empty() ? '[' : ',';
      write_attachment(element, id, list);
    }
  }
  // Parts nested inside an attachment can be attachments too.
  for (const MailElement& child : element.children) collect_attachments(child, list);
}

struct SyncRequest {
  std::string title;
  std::string request;
  std::string params;
};

// Finds the first <name> and the next </name> by plain substring search; "" when either is
// missing, and a tag carrying attributes is not matched.
std::string between_tags(std::string_view text, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  const std::size_t start = text.find(open);
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find(close, start + open.size());
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(start + open.size(), end - start - open.size()));
}

std::optional<SyncRequest> offer_of(const MailElement& candidate) {
  SyncRequest offer;
  // A structured syncRequest child takes precedence; the raw-text search runs only when there is
  // none.
  if (const MailElement* structured = firstChild(candidate, "syncRequest")) {
    const auto child_text = [&](std::string_view tag) {
      const MailElement* child = firstChild(*structured, tag);
      return std::string(child == nullptr ? std::string_view() : textOf(*child));
    };
    offer = {child_text("title"), child_text("request"), child_text("params")};
  } else if (candidate.text) {
    offer = {between_tags(*candidate.text, "title"), between_tags(*candidate.text, "request"),
             between_tags(*candidate.text, "params")};
  }
  // An offer without params counts as none, so the search goes on into later parts.
  if (offer.params.empty()) return std::nullopt;
  return offer;
}

std::optional<SyncRequest> find_sync_request(const MailElement& element) {
  // The web application's sharing notifications carry their offer as "tervalo+xml"; the
  // older subtype is still read so that offers already delivered keep working.
  if (is_mime(element, "application", "ostrell+xml") ||
      is_mime(element, "application", "tervalo+xml")) {
    if (auto offer = offer_of(element)) return offer;
  }
  // Depth-first in document order; the first part that yields a usable offer wins.
  for (const MailElement& child : element.children) {
    if (auto offer = find_sync_request(child)) return offer;
  }
  return std::nullopt;
}

std::string empty_record(std::string_view folder, std::string_view uid) {
  std::string out;
  {
    json::RecordWriter record(out);
    record.text("uid", uid);
    record.text("folder", folder);
    // Required members are all present and empty, while cc, bcc, messageId and references are left
    // out, as they are for a full message without them.
    for (std::string_view key : {"from", "to", "subject", "date"}) record.text(key, "");
    record.unsigned_number("size", 0);
    record.text("htmlBody", "");
    record.text("textBody", "");
    record.member("attachments") += "[]";
    record.member("headers") += "{}";
  }
  return out;
}

}  // namespace

std::string parseFullEmail(std::string_view data_json, std::string_view folder,
                           std::string_view uid) {
  const auto elements = readMailElementArray(data_json);
  // Unreadable input gives "{}", while readable input without a folderMessage or EMail gives the
  // empty record.
  if (!elements) return "{}";
  const MailElement* message = nullptr;
  for (const MailElement& element : *elements) {
    // Only the first folderMessage is used; later ones are ignored.
    if (element.tag == "folderMessage") {
      message = &element;
      break;
    }
  }
  const MailElement* email = message == nullptr ? nullptr : firstChild(*message, "EMail");
  if (email == nullptr) return empty_record(folder, uid);

  // Indexed like header_names; each value is read once and serves both the top-level members and
  // the headers object.
  std::array<std::string, header_names.size()> headers;
  for (std::size_t i = 0; i < header_names.size(); ++i) {
    headers[i] = is_list_header(header_names[i])
                     ? joinAddresses(childValues(*email, header_names[i]))
                     : firstChildValue(*email, header_names[i]);
  }
  const auto header = [&](std::string_view name) -> const std::string& {
    for (std::size_t i = 0; i < header_names.size(); ++i) {
      if (header_names[i] == name) return headers[i];
    }
    return headers[0];  // every name asked for is in the table
  };
  Bodies bodies;
  find_bodies(*email, bodies);
  std::string attachments;
  collect_attachments(*email, attachments);

  std::string out;
  {
    json::RecordWriter record(out);
    record.text("uid", uid);
    record.text("folder", folder);
    record.text("from", header("From"));
    record.text("to", header("To"));
    record.text_unless_empty("cc", header("Cc"));
    record.text_unless_empty("bcc", header("Bcc"));
    record.text("subject", header("Subject"));
    // Only this member goes through parseDate; the headers object keeps the Date text as read.
    record.text("date", parseDate(header("Date")));
    // Size comes from the folderMessage's SIZE attribute, 0 when decimalAttribute yields nothing.
    record.unsigned_number("size", decimalAttribute(*message, "SIZE").value_or(0));
    record.text("htmlBody", bodies.html);
    record.text("textBody", bodies.text);
    record.member("attachments") += attachments.empty() ? "[]" : attachments + "]";
    {
      json::RecordWriter header_object(record.member("headers"));
      // All ten keys are written, even the empty ones, in the table's order.
      for (std::size_t i = 0; i < header_names.size(); ++i)
        header_object.text(header_names[i], headers[i]);
    }
    record.text_unless_empty("messageId", header("Message-ID"));
    record.text_unless_empty("references", header("References"));
    if (const auto offer = find_sync_request(*email)) {
      json::RecordWriter sync(record.member("syncRequest"));
      sync.text("title", offer->title);
      sync.text("request", offer->request);
      sync.text("params", offer->params);
    }
    if (const auto invitation = findInvitation(*email))
      record.member("iCalendarRequest") += *invitation;
  }
  return out;
}

std::string extractICalendarRequest(std::string_view el_json) {
  const auto element = readMailElement(el_json);
  // Unreadable input and an element without an invitation both give "null".
  if (!element) return "null";
  return findInvitation(*element).value_or("null");
}

}  // namespace tervalo::engine
