/*
 * Applies the shared record reading rules to two inputs: a streaming json::Reader positioned at
 * the record, and an already parsed json::Value. Both paths map a key or an array position to an
 * index in the RecordShape's field table and pass that index to the caller's callback, which reads
 * the value and stores it in the record. A bitset of seen indices drives the duplicate check in
 * text and the missing-field check in both paths. Text errors are stamped with the reader's
 * position through error_here, while value errors carry only the description.
 */
#include "records/record_reading.hpp"

#include <bitset>

#include "json/json_describe.hpp"

namespace tervalo {
namespace {

using json::Result;

// No record has more fields than this.
constexpr std::size_t kMaxFields = 32;

std::string struct_name(const RecordShape& shape) {
  return "struct " + std::string(shape.name);
}

std::string sequence_name(const RecordShape& shape) {
  return struct_name(shape) + " with " + std::to_string(shape.fields.size()) + " elements";
}

// This is a linear search in declaration order, which is cheap for at most 32 fields. A key that
// matches no field returns nullopt so the caller can skip it.
std::optional<std::size_t> field_index(const RecordShape& shape, std::string_view key) {
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (shape.fields[i].name == key) return i;
  }
  return std::nullopt;
}

// The first required field that the object did not hold, in declaration order.
std::optional<std::string_view> first_missing(const RecordShape& shape,
                                              const std::bitset<kMaxFields>& seen) {
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (!seen.test(i) && shape.fields[i].presence == Presence::required)
      return shape.fields[i].name;
  }
  return std::nullopt;
}

// An array that ended before field `first_absent`: fields with a default take it; the first one
// without fails, named by its position.
std::optional<std::size_t> short_array_failure(const RecordShape& shape, std::size_t first_absent) {
  // Only defaulted fields may be missing from the end; optional ones fail too. For SendRequest
  // with 7 elements, field 7 (attachments) is defaulted but field 8 (in_reply_to) is optional, so
  // 8 is returned and the message says "invalid length 8" although 7 were given.
  for (std::size_t i = first_absent; i < shape.fields.size(); ++i) {
    if (shape.fields[i].presence != Presence::defaulted) return i;
  }
  return std::nullopt;
}

Result<void> read_object_text(json::Reader& reader, const RecordShape& shape,
                              const TextFieldReader& read_field) {
  std::bitset<kMaxFields> seen;
  std::string_view key;
  for (;;) {
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    const auto index = field_index(shape, key);
    // Unknown keys are accepted and their value is skipped, not read, so extra members from the
    // page do no harm.
    if (!index) {
      if (auto skipped = reader.skip_value(); !skipped) return skipped;
      continue;
    }
    // A repeated key is refused before its value is read, and the error points at the reader's
    // current position.
    if (seen.test(*index)) {
      return std::unexpected(reader.error_here(json::duplicate_field(shape.fields[*index].name)));
    }
    seen.set(*index);
    if (auto read = read_field(reader, *index); !read) return read;
  }
  // Missing fields are checked only after the whole object is read, so a wrong value anywhere is
  // reported before a missing key.
  if (auto missing = first_missing(shape, seen)) {
    return std::unexpected(reader.error_here(json::missing_field(*missing)));
  }
  return {};
}

Result<void> read_array_text(json::Reader& reader, const RecordShape& shape,
                             const TextFieldReader& read_field) {
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    // The array ended before field i; whether that is accepted depends on the presence of the
    // fields from i on.
    if (!*more) {
      if (auto failing = short_array_failure(shape, i)) {
        return std::unexpected(
            reader.error_here(json::invalid_length(*failing, sequence_name(shape))));
      }
      return {};
    }
    if (auto read = read_field(reader, i); !read) return read;
  }
  // Every field was read, so the array must now close.
  return reader.end_array();
}

}  // namespace

Result<void> read_record_text(json::Reader& reader, const RecordShape& shape,
                              const TextFieldReader& read_field) {
  auto token = reader.peek();
  if (!token) return std::unexpected(std::move(token.error()));
  // The array form is taken only when the next token is an array and the shape allows it. Anything
  // else, such as null or a string, goes to begin_object, which gives the type error naming the
  // struct.
  if (*token == json::Token::array && shape.accepts_array) {
    if (auto opened = reader.begin_array(); !opened) return opened;
    return read_array_text(reader, shape, read_field);
  }
  if (auto opened = reader.begin_object(struct_name(shape)); !opened) return opened;
  return read_object_text(reader, shape, read_field);
}

Result<void> read_record_value(const json::Value& value, const RecordShape& shape,
                               const ValueFieldReader& read_field) {
  if (value.is_object()) {
    std::bitset<kMaxFields> seen;
    // Keys come in the object's stored ascending byte order, so of two bad values the one under
    // the smaller key is reported, e.g. "cc" before "to".
    for (const auto& [key, member] : value.as_object()) {
      const auto index = field_index(shape, key);
      if (!index) continue;
      seen.set(*index);
      if (auto read = read_field(member, *index); !read) return read;
    }
    if (auto missing = first_missing(shape, seen))
      return std::unexpected(json::missing_field(*missing));
    return {};
  }
  if (value.is_array() && shape.accepts_array) {
    const json::Array& items = value.as_array();
    for (std::size_t i = 0; i < shape.fields.size(); ++i) {
      if (i == items.size()) {
        if (auto failing = short_array_failure(shape, i)) {
          return std::unexpected(json::invalid_length(*failing, sequence_name(shape)));
        }
        return {};
      }
      if (auto read = read_field(items[i], i); !read) return read;
    }
    // Surplus elements are checked only after every field has read; 14 elements against 13 fields
    // gives "invalid length 14, expected fewer elements in array".
    if (items.size() > shape.fields.size()) {
      return std::unexpected(json::invalid_length(items.size(), "fewer elements in array"));
    }
    return {};
  }
  // Any other type, or an array for a shape that refuses arrays, fails with the value's own
  // description and "struct Name" as the expected type.
  return std::unexpected(json::invalid_type(json::describe(value), struct_name(shape)));
}

Result<void> read_text(json::Reader& reader, std::string& out) {
  return reader.read_string_into(out);
}

Result<void> read_optional_text(json::Reader& reader, std::optional<std::string>& out) {
  auto token = reader.peek();
  if (!token) return std::unexpected(std::move(token.error()));
  // Null clears the optional and consumes the token; anything else must be a string, read into a
  // freshly emplaced value.
  if (*token == json::Token::null) {
    out.reset();
    return reader.read_null();
  }
  return reader.read_string_into(out.emplace());
}

Result<void> text_from_value(const json::Value& value, std::string& out) {
  if (!value.is_string())
    return std::unexpected(json::invalid_type(json::describe(value), "a string"));
  out = value.as_string();
  return {};
}

Result<void> optional_text_from_value(const json::Value& value, std::optional<std::string>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  // This mirrors read_optional_text: null resets the optional, and anything else must be a string.
  return text_from_value(value, out.emplace());
}

Result<void> bool_from_value(const json::Value& value, bool& out) {
  if (!value.is_bool())
    return std::unexpected(json::invalid_type(json::describe(value), "a boolean"));
  out = value.as_bool();
  return {};
}

}  // namespace tervalo
