#include "cache/email_index_record.hpp"

#include <array>
#include <string_view>

#include "cache/record_fields.hpp"
#include "json/json_write.hpp"
#include "utils/unicode_case.hpp"

namespace tervalo::engine::cache {

namespace {

constexpr std::array<std::string_view, 36> field_names = {
    "id",        "folder",        "uid",         "username",   "from",         "fromEmail",
    "to",        "toEmails",      "cc",          "ccEmails",   "replyTo",      "subject",
    "subjectLower", "date",       "dateStr",     "size",       "flags",        "read",
    "flagged",   "answered",      "forwarded",   "draft",      "junk",         "deleted",
    "labels",    "priority",      "color",       "hasAttachment", "messageId", "references",
    "contentType", "isCalendarEvent", "isSigned", "bodyText",  "bodyIndexed",  "cachedAt"};

constexpr std::size_t body_text_field = 33;

json::Result<void> read_text(json::Reader& reader, std::string& out) {
  return reader.read_string_into(out);
}

json::Result<void> read_flag(json::Reader& reader, bool& out) {
  auto value = reader.read_bool();
  if (!value) return std::unexpected(value.error());
  out = *value;
  return {};
}

json::Result<void> read_double(json::Reader& reader, double& out) {
  auto value = reader.read_f64();
  if (!value) return std::unexpected(value.error());
  out = *value;
  return {};
}

json::Result<void> read_body_text(json::Reader& reader, std::optional<std::string>& out) {
  auto token = reader.peek();
  if (!token) return std::unexpected(token.error());
  if (*token == json::Token::null) {
    out.reset();
    return reader.read_null();
  }
  out.emplace();
  return reader.read_string_into(*out);
}

json::Result<void> read_field(json::Reader& reader, EmailIndex& e, int index) {
  switch (index) {
    case 0: return read_text(reader, e.id);
    case 1: return read_text(reader, e.folder);
    case 2: return read_text(reader, e.uid);
    case 3: return read_text(reader, e.username);
    case 4: return read_text(reader, e.from);
    case 5: return read_text(reader, e.fromEmail);
    case 6: return read_text(reader, e.to);
    case 7: return read_string_list(reader, e.toEmails);
    case 8: return read_text(reader, e.cc);
    case 9: return read_string_list(reader, e.ccEmails);
    case 10: return read_text(reader, e.replyTo);
    case 11: return read_text(reader, e.subject);
    case 12: return read_text(reader, e.subjectLower);
    case 13: return read_double(reader, e.date);
    case 14: return read_text(reader, e.dateStr);
    case 15: {
      auto size = reader.read_u64();
      if (!size) return std::unexpected(size.error());
      e.size = *size;
      return {};
    }
    case 16: return read_string_list(reader, e.flags);
    case 17: return read_flag(reader, e.read);
    case 18: return read_flag(reader, e.flagged);
    case 19: return read_flag(reader, e.answered);
    case 20: return read_flag(reader, e.forwarded);
    case 21: return read_flag(reader, e.draft);
    case 22: return read_flag(reader, e.junk);
    case 23: return read_flag(reader, e.deleted);
    case 24: return read_string_list(reader, e.labels);
    case 25: return read_text(reader, e.priority);
    case 26: return read_text(reader, e.color);
    case 27: return read_flag(reader, e.hasAttachment);
    case 28: return read_text(reader, e.messageId);
    case 29: return read_text(reader, e.references);
    case 30: return read_text(reader, e.contentType);
    case 31: return read_flag(reader, e.isCalendarEvent);
    case 32: return read_flag(reader, e.isSigned);
    case 33: return read_body_text(reader, e.bodyText);
    case 34: return read_flag(reader, e.bodyIndexed);
    default: return read_double(reader, e.cachedAt);
  }
}

void write_text(std::string& out, std::string_view key, std::string_view text) {
  write_key(out, key);
  json::append_string_literal(out, text);
}

void write_flag(std::string& out, std::string_view key, bool value) {
  write_key(out, key);
  out += value ? "true" : "false";
}

void write_double(std::string& out, std::string_view key, double value) {
  write_key(out, key);
  json::append_double(out, value);
}

void write_list(std::string& out, std::string_view key, const std::vector<std::string>& list) {
  write_key(out, key);
  write_string_list(out, list);
}

}  // namespace

void fill_search_fields(EmailIndex& entry) {
  entry.fromLower = to_lower_case(entry.from);
  entry.toLower = to_lower_case(entry.to);
  entry.bodyLower = entry.bodyText ? to_lower_case(*entry.bodyText) : std::string();
}

json::Result<EmailIndex> read_email_index(json::Reader& reader) {
  EmailIndex entry;
  FieldTracker fields(field_names);
  if (auto ok = reader.begin_object("struct EmailIndex"); !ok) return std::unexpected(ok.error());
  std::string_view key;
  for (;;) {
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    const int index = fields.index_of(key);
    if (index < 0) {
      if (auto ok = reader.skip_value(); !ok) return std::unexpected(ok.error());
      continue;
    }
    if (auto ok = fields.mark(reader, index); !ok) return std::unexpected(ok.error());
    if (auto ok = read_field(reader, entry, index); !ok) return std::unexpected(ok.error());
  }
  std::bitset<64> optional;
  optional.set(body_text_field);
  if (auto ok = fields.check_required(reader, optional); !ok) return std::unexpected(ok.error());
  fill_search_fields(entry);
  return entry;
}

void write_email_index(std::string& out, const EmailIndex& e) {
  out += '{';
  write_key(out, "id", true);
  json::append_string_literal(out, e.id);
  write_text(out, "folder", e.folder);
  write_text(out, "uid", e.uid);
  write_text(out, "username", e.username);
  write_text(out, "from", e.from);
  write_text(out, "fromEmail", e.fromEmail);
  write_text(out, "to", e.to);
  write_list(out, "toEmails", e.toEmails);
  write_text(out, "cc", e.cc);
  write_list(out, "ccEmails", e.ccEmails);
  write_text(out, "replyTo", e.replyTo);
  write_text(out, "subject", e.subject);
  write_text(out, "subjectLower", e.subjectLower);
  write_double(out, "date", e.date);
  write_text(out, "dateStr", e.dateStr);
  write_key(out, "size");
  json::append_unsigned(out, e.size);
  write_list(out, "flags", e.flags);
  write_flag(out, "read", e.read);
  write_flag(out, "flagged", e.flagged);
  write_flag(out, "answered", e.answered);
  write_flag(out, "forwarded", e.forwarded);
  write_flag(out, "draft", e.draft);
  write_flag(out, "junk", e.junk);
  write_flag(out, "deleted", e.deleted);
  write_list(out, "labels", e.labels);
  write_text(out, "priority", e.priority);
  write_text(out, "color", e.color);
  write_flag(out, "hasAttachment", e.hasAttachment);
  write_text(out, "messageId", e.messageId);
  write_text(out, "references", e.references);
  write_text(out, "contentType", e.contentType);
  write_flag(out, "isCalendarEvent", e.isCalendarEvent);
  write_flag(out, "isSigned", e.isSigned);
  if (e.bodyText) write_text(out, "bodyText", *e.bodyText);
  write_flag(out, "bodyIndexed", e.bodyIndexed);
  write_double(out, "cachedAt", e.cachedAt);
  out += '}';
}

}  // namespace tervalo::engine::cache
