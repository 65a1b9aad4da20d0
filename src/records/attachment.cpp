/*
 * Reads and writes descriptors of received attachments, where each descriptor may hold an attached
 * message whose own attachments are descriptors again. The text reader recurses from
 * read_info_list through read_info and read_inner_email back to read_info_list. The text writer
 * recurses through append_info_list, and the value writer alternates between
 * write_attachments_field and inner_email_value. Each enum gives the callback index of a rule, so
 * enum order must match the order of its FieldRule array. Outgoing AttachmentData is only read
 * from parsed values.
 */
#include "records/attachment.hpp"

#include <array>

#include "json/json_describe.hpp"
#include "json/json_reader.hpp"
#include "json/json_record_reader.hpp"
#include "json/json_write.hpp"
#include "records/value_fields.hpp"

namespace tervalo {
namespace {

using json::Result;

// The callback at the end of the file maps indices 0, 1 and 2 to filename, content_type and
// data_base64 in this order.
constexpr std::array<json::FieldRule, 3> kDataFields = {{
    {"filename", json::Presence::required},
    {"content_type", json::Presence::required},
    {"data_base64", json::Presence::required},
}};
constexpr json::RecordShape kDataShape{"AttachmentData", kDataFields};

// The switch in read_info compares the callback index with these values, so they must equal the
// rule positions in kInfoFields.
enum InfoField : std::size_t { kId, kFilename, kContentType, kSize, kInnerEmail };
constexpr std::array<json::FieldRule, 5> kInfoFields = {{
    {"id", json::Presence::required},
    {"filename", json::Presence::required},
    {"content_type", json::Presence::required},
    {"size", json::Presence::required},
    {"inner_email", json::Presence::optional},
}};
constexpr json::RecordShape kInfoShape{"AttachmentInfo", kInfoFields};

// kAttachments is not named in the switch; it is reached through the default branch.
enum InnerField : std::size_t {
  kSubject,
  kFrom,
  kTo,
  kCc,
  kDate,
  kHtmlBody,
  kTextBody,
  kAttachments
};
constexpr std::array<json::FieldRule, 8> kInnerFields = {{
    {"subject", json::Presence::required},
    {"from", json::Presence::required},
    {"to", json::Presence::required},
    {"cc", json::Presence::required},
    {"date", json::Presence::required},
    {"html_body", json::Presence::required},
    {"text_body", json::Presence::required},
    {"attachments", json::Presence::required},
}};
constexpr json::RecordShape kInnerShape{"InnerEmail", kInnerFields};

// Declared ahead because read_inner_email needs it, which closes the recursion for attachments
// nested inside attached messages.
Result<void> read_info_list(json::Reader& reader, std::vector<AttachmentInfo>& out);

Result<void> read_inner_email(json::Reader& reader, std::optional<InnerEmail>& out) {
  // Peeking leaves the token in place, so a null can be told apart from an object before either is
  // consumed.
  auto token = reader.peek();
  if (!token) return std::unexpected(std::move(token.error()));
  if (*token == json::Token::null) {
    // A null clears any earlier value, and read_null then consumes the token.
    out.reset();
    return reader.read_null();
  }
  // emplace starts a fresh InnerEmail, dropping any earlier one.
  InnerEmail& inner = out.emplace();
  return json::read_record(reader, kInnerShape,
                           [&inner](json::Reader& r, std::size_t index) -> Result<void> {
                             switch (index) {
                               case kSubject:
                                 return json::read_text(r, inner.subject);
                               case kFrom:
                                 return json::read_text(r, inner.from);
                               case kTo:
                                 return json::read_text(r, inner.to);
                               case kCc:
                                 return json::read_text(r, inner.cc);
                               case kDate:
                                 return json::read_text(r, inner.date);
                               case kHtmlBody:
                                 return json::read_text(r, inner.html_body);
                               case kTextBody:
                                 return json::read_text(r, inner.text_body);
                               // Index 7, the attachments list, recurses into read_info_list.
                               default:
                                 return read_info_list(r, inner.attachments);
                             }
                           });
}

Result<void> read_info(json::Reader& reader, AttachmentInfo& info) {
  return json::read_record(reader, kInfoShape,
                           [&info](json::Reader& r, std::size_t index) -> Result<void> {
                             switch (index) {
                               case kId:
                                 return json::read_text(r, info.id);
                               case kFilename:
                                 return json::read_text(r, info.filename);
                               case kContentType:
                                 return json::read_text(r, info.content_type);
                               case kSize: {
                                 // "u64" is the type name used in errors. The tests show -1, 1.5
                                 // and "12" rejected with "expected u64", while
                                 // 18446744073709551615 is accepted.
                                 auto size = r.read_u64("u64");
                                 if (!size) return std::unexpected(std::move(size.error()));
                                 info.size = *size;
                                 return {};
                               }
                               default:
                                 return read_inner_email(r, info.inner_email);
                             }
                           });
}

// A JSON array of AttachmentInfo records at the reader's position.
Result<void> read_info_list(json::Reader& reader, std::vector<AttachmentInfo>& out) {
  // The list always starts empty, whatever the vector held before.
  out.clear();
  // The failed result has the same Result<void> type, so it is returned as it is.
  if (auto opened = reader.begin_array(); !opened) return opened;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    // The closing bracket ends the list successfully.
    if (!*more) return {};
    // The descriptor is appended first and read in place; on failure the caller discards the whole
    // list.
    if (auto read = read_info(reader, out.emplace_back()); !read) return read;
  }
}

// Writes "key":"text" with both sides escaped as JSON strings.
void append_text_member(std::string& out, std::string_view key, std::string_view text) {
  json::append_string_literal(out, key);
  out.push_back(':');
  json::append_string_literal(out, text);
}

// This call can append to a string that already holds an enclosing object, so a first flag decides
// when a comma is needed instead of the string's size.
void append_info_list(std::string& out, const std::vector<AttachmentInfo>& attachments) {
  out.push_back('[');
  bool first = true;
  for (const AttachmentInfo& info : attachments) {
    if (!first) out.push_back(',');
    first = false;
    out.push_back('{');
    append_text_member(out, "id", info.id);
    out.push_back(',');
    append_text_member(out, "filename", info.filename);
    out.push_back(',');
    append_text_member(out, "content_type", info.content_type);
    out.append(",\"size\":");
    json::append_unsigned(out, info.size);
    // Without an attached message no inner_email key is written, so the entry has exactly four
    // keys.
    if (info.inner_email) {
      const InnerEmail& inner = *info.inner_email;
      out.append(",\"inner_email\":{");
      append_text_member(out, "subject", inner.subject);
      out.push_back(',');
      append_text_member(out, "from", inner.from);
      out.push_back(',');
      append_text_member(out, "to", inner.to);
      out.push_back(',');
      append_text_member(out, "cc", inner.cc);
      out.push_back(',');
      append_text_member(out, "date", inner.date);
      out.push_back(',');
      append_text_member(out, "html_body", inner.html_body);
      out.push_back(',');
      append_text_member(out, "text_body", inner.text_body);
      out.append(",\"attachments\":");
      // Nested attachments are written by the same function, so depth is limited only by the data.
      append_info_list(out, inner.attachments);
      out.push_back('}');
    }
    out.push_back('}');
  }
  out.push_back(']');
}

// write_attachments_field calls back into this function for attachments that are themselves
// messages, so the value form nests as deep as the data.
json::Value inner_email_value(const InnerEmail& inner) {
  json::Object object;
  write_text_field(object, "subject", inner.subject);
  write_text_field(object, "from", inner.from);
  write_text_field(object, "to", inner.to);
  write_text_field(object, "cc", inner.cc);
  write_text_field(object, "date", inner.date);
  write_text_field(object, "html_body", inner.html_body);
  write_text_field(object, "text_body", inner.text_body);
  write_attachments_field(object, inner.attachments);
  return object;
}

}  // namespace

std::string write_attachment_list(const std::vector<AttachmentInfo>& attachments) {
  std::string out;
  append_info_list(out, attachments);
  return out;
}

Result<std::vector<AttachmentInfo>> read_attachment_info(std::string_view text) {
  json::Reader reader(text);
  std::vector<AttachmentInfo> attachments;
  // The list must start at the first token; a leading object fails here.
  if (auto read = read_info_list(reader, attachments); !read)
    return std::unexpected(std::move(read.error()));
  // Rejects anything after the closing bracket, as "[]x" shows.
  if (auto finished = reader.finish(); !finished)
    return std::unexpected(std::move(finished.error()));
  return attachments;
}

Result<std::vector<AttachmentData>> attachments_from_value(const json::Value& value) {
  if (!value.is_array())
    return std::unexpected(json::invalid_type(json::describe(value), "a sequence"));
  std::vector<AttachmentData> attachments;
  attachments.reserve(value.as_array().size());
  for (const json::Value& element : value.as_array()) {
    // Appended before reading so the callback can write into it; any error drops the whole result.
    AttachmentData& data = attachments.emplace_back();
    auto read = json::read_record(element, kDataShape,
                                  [&data](const json::Value& member, std::size_t index) {
                                    // Indices 0 and 1 select filename and content_type, and any
                                    // other index selects data_base64.
                                    std::string& field = index == 0   ? data.filename
                                                         : index == 1 ? data.content_type
                                                                      : data.data_base64;
                                    return json::text_from_value(member, field);
                                  });
    if (!read) return std::unexpected(std::move(read.error()));
  }
  return attachments;
}

void write_attachments_field(json::Object& object, const std::vector<AttachmentInfo>& attachments) {
  json::Array values;
  values.reserve(attachments.size());
  for (const AttachmentInfo& info : attachments) {
    json::Object entry;
    write_text_field(entry, "id", info.id);
    write_text_field(entry, "filename", info.filename);
    write_text_field(entry, "content_type", info.content_type);
    write_size_field(entry, info.size);
    // An absent attached message writes no key, unlike a null.
    if (info.inner_email)
      entry.insert_or_assign("inner_email", inner_email_value(*info.inner_email));
    values.emplace_back(std::move(entry));
  }
  // The key is fixed as "attachments" and replaces an existing member of that name.
  object.insert_or_assign("attachments", json::Value(std::move(values)));
}

}  // namespace tervalo
