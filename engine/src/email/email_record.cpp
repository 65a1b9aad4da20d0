#include "email/email_record.hpp"

#include "json/json_describe.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine {

namespace {

constexpr std::string_view record_name = "struct Email";

void write_key(std::string& out, std::string_view key) {
  out += ",\"";
  out += key;
  out += "\":";
}

void write_string_array(std::string& out, const std::vector<std::string>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    json::append_string_literal(out, values[i]);
  }
  out += ']';
}

// Reads into the strings already in values before adding any, so that a record read again
// and again keeps their capacity.
json::Result<void> read_string_array(json::Reader& reader, std::vector<std::string>& values) {
  if (auto ok = reader.begin_array(); !ok) return ok;
  for (std::size_t count = 0;; ++count) {
    const auto more = reader.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) {
      values.resize(count);
      return {};
    }
    if (count == values.size()) values.emplace_back();
    if (auto ok = reader.read_string_into(values[count]); !ok) return ok;
  }
}

// Absent and null are the same for the optional fields.
template <typename T, typename Read>
json::Result<void> read_optional(json::Reader& reader, std::optional<T>& field, Read read) {
  const auto token = reader.peek();
  if (!token) return std::unexpected(token.error());
  if (*token == json::Token::null) {
    field.reset();
    return reader.read_null();
  }
  if (!field) field.emplace();
  return read(*field);
}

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
  other
};

struct FieldName {
  Field field;
  std::string_view name;
  bool required;
};

constexpr FieldName field_names[] = {
    {Field::uid, "uid", true},          {Field::folder, "folder", true},
    {Field::from, "from", true},        {Field::to, "to", true},
    {Field::cc, "cc", false},           {Field::bcc, "bcc", false},
    {Field::toList, "toList", false},   {Field::ccList, "ccList", false},
    {Field::bccList, "bccList", false}, {Field::subject, "subject", true},
    {Field::date, "date", true},        {Field::size, "size", true},
    {Field::flags, "flags", true},      {Field::hasAttachment, "hasAttachment", true},
    {Field::read, "read", true},        {Field::flagged, "flagged", true},
};

// Records the engine wrote itself, most of those it reads, list their fields in declared
// order: the one after the previous field (at guess) is tried before all the others.
const FieldName* field_named(std::string_view key, std::size_t guess) {
  if (guess < std::size(field_names) && field_names[guess].name == key) return &field_names[guess];
  for (const FieldName& name : field_names) {
    if (name.name == key) return &name;
  }
  return nullptr;
}

json::Result<void> read_bool_into(json::Reader& reader, bool& field) {
  const auto value = reader.read_bool();
  if (!value) return std::unexpected(value.error());
  field = *value;
  return {};
}

json::Result<void> read_optional_text(json::Reader& reader, std::optional<std::string>& field) {
  return read_optional(reader, field,
                       [&](std::string& text) { return reader.read_string_into(text); });
}

json::Result<void> read_optional_list(json::Reader& reader,
                                      std::optional<std::vector<std::string>>& field) {
  return read_optional(reader, field, [&](std::vector<std::string>& list) {
    return read_string_array(reader, list);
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
      return read_optional_text(reader, email.cc);
    case Field::bcc:
      return read_optional_text(reader, email.bcc);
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
    case Field::size: {
      const auto value = reader.read_u64();
      if (!value) return std::unexpected(value.error());
      email.size = *value;
      return {};
    }
    case Field::flags:
      return read_string_array(reader, email.flags);
    case Field::hasAttachment:
      return read_bool_into(reader, email.hasAttachment);
    case Field::read:
      return read_bool_into(reader, email.read);
    case Field::flagged:
      return read_bool_into(reader, email.flagged);
    case Field::other:
      break;
  }
  return reader.skip_value();
}

}  // namespace

void writeEmail(std::string& out, const Email& email) {
  out += "{\"uid\":";
  json::append_string_literal(out, email.uid);
  write_key(out, "folder");
  json::append_string_literal(out, email.folder);
  write_key(out, "from");
  json::append_string_literal(out, email.from);
  write_key(out, "to");
  json::append_string_literal(out, email.to);
  if (email.cc) {
    write_key(out, "cc");
    json::append_string_literal(out, *email.cc);
  }
  if (email.bcc) {
    write_key(out, "bcc");
    json::append_string_literal(out, *email.bcc);
  }
  if (email.toList) {
    write_key(out, "toList");
    write_string_array(out, *email.toList);
  }
  if (email.ccList) {
    write_key(out, "ccList");
    write_string_array(out, *email.ccList);
  }
  if (email.bccList) {
    write_key(out, "bccList");
    write_string_array(out, *email.bccList);
  }
  write_key(out, "subject");
  json::append_string_literal(out, email.subject);
  write_key(out, "date");
  json::append_string_literal(out, email.date);
  write_key(out, "size");
  json::append_unsigned(out, email.size);
  write_key(out, "flags");
  write_string_array(out, email.flags);
  write_key(out, "hasAttachment");
  out += email.hasAttachment ? "true" : "false";
  write_key(out, "read");
  out += email.read ? "true" : "false";
  write_key(out, "flagged");
  out += email.flagged ? "true" : "false";
  out += '}';
}

json::Result<void> readEmailInto(json::Reader& reader, Email& email) {
  if (auto ok = reader.begin_object(record_name); !ok) return ok;
  std::uint32_t seen = 0;
  std::string_view key;
  std::size_t guess = 0;
  for (;;) {
    const auto more = reader.next_key(key);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    const FieldName* named = field_named(key, guess);
    const Field field = named == nullptr ? Field::other : named->field;
    if (named != nullptr) {
      guess = static_cast<std::size_t>(named - field_names) + 1;
      const std::uint32_t bit = 1u << static_cast<unsigned>(field);
      if ((seen & bit) != 0) return std::unexpected(reader.error_here(json::duplicate_field(key)));
      seen |= bit;
    }
    if (auto ok = read_field(reader, field, email); !ok) return ok;
  }
  const auto was_seen = [&](Field field) {
    return (seen & (1u << static_cast<unsigned>(field))) != 0;
  };
  for (const FieldName& name : field_names) {
    if (name.required && !was_seen(name.field))
      return std::unexpected(reader.error_here(json::missing_field(name.name)));
  }
  // What an earlier record left in the optional fields goes where this one has none.
  if (!was_seen(Field::cc)) email.cc.reset();
  if (!was_seen(Field::bcc)) email.bcc.reset();
  if (!was_seen(Field::toList)) email.toList.reset();
  if (!was_seen(Field::ccList)) email.ccList.reset();
  if (!was_seen(Field::bccList)) email.bccList.reset();
  return {};
}

json::Result<Email> readEmail(json::Reader& reader) {
  Email email;
  if (auto ok = readEmailInto(reader, email); !ok) return std::unexpected(std::move(ok.error()));
  return email;
}

json::Result<std::vector<Email>> readEmailArray(json::Reader& reader) {
  if (auto ok = reader.begin_array(); !ok) return std::unexpected(ok.error());
  std::vector<Email> emails;
  for (;;) {
    const auto more = reader.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) return emails;
    if (auto ok = readEmailInto(reader, emails.emplace_back()); !ok)
      return std::unexpected(std::move(ok.error()));
  }
}

}  // namespace tervalo::engine
