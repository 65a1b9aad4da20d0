/*
 * Builds the attachment list of a parsed message. Each part that has a file name or holds an
 * attached message becomes one entry, and the entry's id is the part's index in the message's part
 * list. An entry carries a name cleaned of control bytes, the type text and a size. For an
 * attached message it also carries a summary of its headers and bodies. The helpers walk GMime
 * address lists, including groups, and write dates as RFC 3339 text.
 */
#include "bridge/imap_adapter/mime/message_attachments.hpp"

#include <cstdio>
#include <string>
#include <string_view>

#include "bridge/imap_adapter/mime/attachment_names.hpp"
#include "bridge/imap_adapter/mime/mime_words.hpp"

namespace tervalo {
namespace {

std::optional<std::string> optional_text(const char* text) {
  return text == nullptr ? std::nullopt : std::optional<std::string>(text);
}

// A Content-Disposition file name wins over a Content-Type name, whichever header comes first.
std::optional<std::string> file_name(GMimeObject* part) {
  if (GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(part)) {
    if (const char* name = g_mime_content_disposition_get_parameter(disposition, "filename"))
      return name;
  }
  // A part without a Content-Type header of its own gives no name from that header.
  if (g_mime_object_get_header(part, "Content-Type") == nullptr) return std::nullopt;
  return optional_text(
      g_mime_content_type_get_parameter(g_mime_object_get_content_type(part), "name"));
}

std::string content_type_text(GMimeObject* part) {
  // Missing pieces are filled in: no header gives "application/octet-stream", and a null or empty
  // subtype with media type "image" gives "image/octet-stream".
  if (g_mime_object_get_header(part, "Content-Type") == nullptr) return "application/octet-stream";
  GMimeContentType* type = g_mime_object_get_content_type(part);
  const char* media_type = g_mime_content_type_get_media_type(type);
  const char* subtype = g_mime_content_type_get_media_subtype(type);
  return std::string(media_type ? media_type : "") + "/" +
         (subtype && *subtype ? subtype : "octet-stream");
}

void for_each_mailbox(InternetAddressList* list, auto&& visit) {
  if (list == nullptr) return;
  const int count = internet_address_list_length(list);
  for (int i = 0; i < count; ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    // A group is not listed itself: "Team: a@x, b@y;" is replaced by its two member mailboxes, and
    // the walk recurses into the group's member list.
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
      for_each_mailbox(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), visit);
    } else if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      visit(optional_text(internet_address_get_name(address)),
            optional_text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))));
    }
  }
}

std::string joined(std::vector<std::string> pieces) {
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += ", ";
    text += pieces[i];
  }
  return text;
}

std::string display_list(InternetAddressList* list) {
  std::vector<std::string> pieces;
  for_each_mailbox(list, [&pieces](const std::optional<std::string>& name,
                                   const std::optional<std::string>& address) {
    pieces.push_back(format_mailbox_address(name, address));
  });
  return joined(std::move(pieces));
}

std::string bare_address_list(InternetAddressList* list) {
  std::vector<std::string> pieces;
  for_each_mailbox(list, [&pieces](const std::optional<std::string>&,
                                   const std::optional<std::string>& address) {
    // A mailbox without an address still takes its place, as an empty piece between the commas.
    pieces.push_back(address.value_or(""));
  });
  return joined(std::move(pieces));
}

// RFC 3339 to the second, "Z" for a zero offset.
std::string rfc3339_date(GDateTime* date) {
  if (date == nullptr) return {};
  gchar* local = g_date_time_format(date, "%Y-%m-%dT%H:%M:%S");
  std::string text(local ? local : "");
  g_free(local);
  const GTimeSpan offset = g_date_time_get_utc_offset(date);
  if (offset == 0) return text + "Z";
  // The offset is turned into whole minutes, wrapped at one day, then split: an offset of minus 5
  // hours 30 minutes becomes 330 minutes, written as "-05:30".
  const int minutes =
      static_cast<int>((offset < 0 ? -offset : offset) / G_TIME_SPAN_MINUTE) % (24 * 60);
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return text + zone;
}

InnerEmail summarize_attached_message(GMimeMessage* attached) {
  const MimeMessage message = MimeMessage::borrow(attached);
  InnerEmail inner;
  const char* subject = g_mime_message_get_subject(attached);
  // A missing subject becomes "(No Subject)". From and To are formatted with their names, while Cc
  // lists bare addresses only.
  inner.subject = subject ? subject : "(No Subject)";
  inner.from = display_list(g_mime_message_get_from(attached));
  inner.to = display_list(g_mime_message_get_to(attached));
  inner.cc = bare_address_list(g_mime_message_get_cc(attached));
  inner.date = rfc3339_date(g_mime_message_get_date(attached));
  inner.html_body = message.html_body(0).value_or("");
  inner.text_body = message.text_body(0).value_or("");
  return inner;
}

GMimeMessage* attached_message(GMimeObject* part) {
  // Any part that is not a message part gives nullptr, and callers take that to mean there is no
  // attached message.
  return GMIME_IS_MESSAGE_PART(part) ? g_mime_message_part_get_message(GMIME_MESSAGE_PART(part))
                                     : nullptr;
}

// A forwarded message or the original in a bounce often comes without a file name; it is
// named after its subject, so that it is listed and can be opened all the same.
std::string attached_message_name(GMimeMessage* attached) {
  const char* subject = g_mime_message_get_subject(attached);
  std::string_view text = subject ? subject : "";
  // Spaces and tabs are trimmed from both ends, so "  Re: hi \t" gives "Re: hi.eml"; a missing or
  // blank subject gives "message.eml".
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "message.eml";
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  return std::string(text) + ".eml";
}

std::uint64_t part_size(GMimeObject* part) {
  // An attached message is measured by the length of its serialized text. An HTML part, or any
  // object that is not a leaf part, counts as 0, and other parts count the length of what
  // part_content returns.
  if (GMimeMessage* attached = attached_message(part)) {
    char* bytes = g_mime_object_to_string(GMIME_OBJECT(attached), nullptr);
    const std::uint64_t size = bytes ? std::char_traits<char>::length(bytes) : 0;
    g_free(bytes);
    return size;
  }
  if (!GMIME_IS_PART(part) || is_html_part(part)) return 0;
  return part_content(part).size();
}

}  // namespace

std::vector<AttachmentInfo> list_attachments(const MimeMessage& message) {
  std::vector<AttachmentInfo> attachments;
  const auto& parts = message.parts();
  for (std::size_t index = 0; index < parts.size(); ++index) {
    GMimeObject* part = parts[index];
    std::string content_type = content_type_text(part);
    // A part is treated as an attached message only when its type text is exactly
    // "message/rfc822", and attached_message still checks that GMime parsed it as a message part.
    GMimeMessage* attached = content_type == "message/rfc822" ? attached_message(part) : nullptr;
    auto name = file_name(part);
    // Other unnamed parts are bodies or inline pictures; their index stays unused.
    if (!name && attached == nullptr) continue;
    AttachmentInfo attachment;
    // The index counts the skipped parts too, so ids can have gaps: a body at 0, an unnamed inline
    // picture at 1 and a named PDF at 2 give one entry, with id "2".
    attachment.id = std::to_string(index);
    // The name comes from the sender and goes back into headers when the page forwards it.
    attachment.filename =
        without_control_characters(name ? *name : attached_message_name(attached));
    attachment.content_type = std::move(content_type);
    attachment.size = part_size(part);
    if (attached != nullptr) attachment.inner_email = summarize_attached_message(attached);
    attachments.push_back(std::move(attachment));
  }
  return attachments;
}

}  // namespace tervalo
