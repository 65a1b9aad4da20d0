/*
 * Converts the engine's `Email` record to JSON and reads it back. `writeEmail` emits the members
 * directly in declared order. Reading goes through `json::read_record` with the `fields` shape
 * table, which passes back the index of each matched key; `read_field` casts that index to `Field`
 * and fills the matching member. `readEmailInto` records which indices arrived in a bitset so that
 * optionals left over from a reused `Email` can be cleared afterwards. `readEmail` and
 * `readEmailArray` are thin wrappers over it.
 */
#include "email/email_record.hpp"

#include <array>
#include <bitset>

#include "json/json_record_reader.hpp"
#include "json/json_record_writer.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine {

namespace {

// Absent and null are the same for the optional fields.
template <typename T, typename Read>
json::Result<void> read_optional(json::Reader& reader, std::optional<T>& field, Read read) {
  // Peeking first lets a null be consumed with `read_null` without creating a value for it.
  const auto token = reader.peek();
  if (!token) return std::unexpected(token.error());
  if (*token == json::Token::null) {
    field.reset();
    return reader.read_null();
  }
  // The contained value is created only when empty, so an existing string or vector keeps its
  // capacity for the next read.
  if (!field) field.emplace();
  return read(*field);
}

// The fields in the order of the record's JSON form.
enum class Field {
  uid,
  folder,
  from,
  to,
  cc,
  bcc,
  toList,
  ccList,
  bccList,
  subject,
  date,
  size,
  flags,
  hasAttachment,
  read,
  flagged,
};

// Entry order must match `Field` exactly, because `read_field` casts the index straight to
// `Field`; a new member has to go into both at the same position. The array's size also sizes the
// `seen` bitset.
constexpr std::array<json::FieldRule, 16> fields = {{
    {"uid", json::Presence::required},
    {"folder", json::Presence::required},
    {"from", json::Presence::required},
    {"to", json::Presence::required},
    {"cc", json::Presence::optional},
    {"bcc", json::Presence::optional},
    {"toList", json::Presence::optional},
    {"ccList", json::Presence::optional},
    {"bccList", json::Presence::optional},
    {"subject", json::Presence::required},
    {"date", json::Presence::required},
    {"size", json::Presence::required},
    {"flags", json::Presence::required},
    {"hasAttachment", json::Presence::required},
    {"read", json::Presence::required},
    {"flagged", json::Presence::required},
}};
constexpr json::RecordShape shape{"Email", fields, false};

json::Result<void> read_bool_into(json::Reader& reader, bool& field) {
  const auto value = reader.read_bool();
  if (!value) return std::unexpected(value.error());
  field = *value;
  return {};
}

// `null` clears the list; otherwise `read_text_list` fills the vector already held in the
// optional.
json::Result<void> read_optional_list(json::Reader& reader,
                                      std::optional<std::vector<std::string>>& field) {
  return read_optional(reader, field, [&](std::vector<std::string>& list) {
    return json::read_text_list(reader, list);
  });
}

json::Result<void> read_field(json::Reader& reader, Field field, Email& email) {
  switch (field) {
    case Field::uid:
      return reader.read_string_into(email.uid);
    case Field::folder:
      return reader.read_string_into(email.folder);
    case Field::from:
      return reader.read_string_into(email.from);
    case Field::to:
      return reader.read_string_into(email.to);
    case Field::cc:
      return json::read_optional_text(reader, email.cc);
    case Field::bcc:
      return json::read_optional_text(reader, email.bcc);
    case Field::toList:
      return read_optional_list(reader, email.toList);
    case Field::ccList:
      return read_optional_list(reader, email.ccList);
    case Field::bccList:
      return read_optional_list(reader, email.bccList);
    case Field::subject:
      return reader.read_string_into(email.subject);
    case Field::date:
      return reader.read_string_into(email.date);
    // A value that `read_u64` rejects, such as a negative or non-integer number, returns its error
    // and leaves `email.size` unchanged.
    case Field::size: {
      const auto value = reader.read_u64();
      if (!value) return std::unexpected(value.error());
      email.size = *value;
      return {};
    }
    case Field::flags:
      return json::read_text_list(reader, email.flags);
    case Field::hasAttachment:
      return read_bool_into(reader, email.hasAttachment);
    case Field::read:
      return read_bool_into(reader, email.read);
    case Field::flagged:
      return read_bool_into(reader, email.flagged);
  }
  return {};
}

}  // namespace

void writeEmail(std::string& out, const Email& email) {
  json::RecordWriter record(out);
  record.text("uid", email.uid);
  record.text("folder", email.folder);
  record.text("from", email.from);
  record.text("to", email.to);
  if (email.cc) record.text("cc", *email.cc);
  if (email.bcc) record.text("bcc", *email.bcc);
  if (email.toList) json::append_text_list(record.member("toList"), *email.toList);
  if (email.ccList) json::append_text_list(record.member("ccList"), *email.ccList);
  if (email.bccList) json::append_text_list(record.member("bccList"), *email.bccList);
  record.text("subject", email.subject);
  record.text("date", email.date);
  record.unsigned_number("size", email.size);
  json::append_text_list(record.member("flags"), email.flags);
  record.boolean("hasAttachment", email.hasAttachment);
  record.boolean("read", email.read);
  record.boolean("flagged", email.flagged);
}

json::Result<void> readEmailInto(json::Reader& reader, Email& email) {
  // One bit per entry of `fields`, set as each key is read.
  std::bitset<fields.size()> seen;
  // The bit is set before the value is read, so a key whose value fails still counts as seen; the
  // error returns on the next line anyway.
  auto read = json::read_record(reader, shape, [&](json::Reader& r, std::size_t index) {
    seen.set(index);
    return read_field(r, static_cast<Field>(index), email);
  });
  // On failure, members read before the error keep their new values, and the optionals are not
  // reset.
  if (!read) return read;
  // What an earlier record left in the optional fields goes where this one has none.
  const auto was_seen = [&](Field field) { return seen.test(static_cast<std::size_t>(field)); };
  if (!was_seen(Field::cc)) email.cc.reset();
  if (!was_seen(Field::bcc)) email.bcc.reset();
  if (!was_seen(Field::toList)) email.toList.reset();
  if (!was_seen(Field::ccList)) email.ccList.reset();
  if (!was_seen(Field::bccList)) email.bccList.reset();
  return {};
}

json::Result<Email> readEmail(json::Reader& reader) {
  Email email;
  // Builds a fresh record, so the reuse reset in `readEmailInto` has no effect here.
  if (auto ok = readEmailInto(reader, email); !ok) return std::unexpected(std::move(ok.error()));
  return email;
}

json::Result<std::vector<Email>> readEmailArray(json::Reader& reader) {
  if (auto ok = reader.begin_array(); !ok) return std::unexpected(ok.error());
  std::vector<Email> emails;
  for (;;) {
    // A false value means the closing bracket was reached, so the array is complete.
    const auto more = reader.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) return emails;
    // Each element is read into a default-built `Email` appended to the vector. On error, the
    // whole vector is dropped with it.
    if (auto ok = readEmailInto(reader, emails.emplace_back()); !ok)
      return std::unexpected(std::move(ok.error()));
  }
}

}  // namespace tervalo::engine
