/*
 * Implements the shared record rules. FieldTracker maps keys to field indexes and records which
 * fields were seen. The detail helpers open a record in array or object form and build the length
 * and type failures. The field readers fill strings, optional strings and string lists from a
 * Reader or from a parsed Value. LenientRecord reads members of a parsed object and, instead of
 * returning messages, clears one ok flag on the first missing or mistyped member.
 */
#include "json/json_record_reader.hpp"

#include <limits>

#include "json/json_describe.hpp"

namespace tervalo::json {
namespace {

std::string struct_name(const RecordShape& shape) {
  return "struct " + std::string(shape.name);
}

std::string sequence_name(const RecordShape& shape) {
  // For a two-field Address this gives "struct Address with 2 elements".
  return struct_name(shape) + " with " + std::to_string(shape.fields.size()) + " elements";
}

std::string positioned(const Reader* reader, std::string message) {
  // A null reader yields the bare message. This is the parsed-value path, where no text position
  // exists.
  return reader == nullptr ? message : reader->error_here(message);
}

}  // namespace

std::optional<std::size_t> FieldTracker::index_of(std::string_view key) {
  const auto fields = shape_.fields;
  // Tries the slot after the last match first. With fields {name, email}, "name" returns 0 and
  // sets next_ to 1, and "email" then matches fields[1] without a scan.
  if (next_ < fields.size() && fields[next_].name == key) return next_++;
  // A key out of order falls back to a scan from the start. Its match resets next_, so the
  // following field is tried first again. An unknown key leaves next_ unchanged, and when a name
  // appears twice in the table the first wins.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == key) {
      next_ = i + 1;
      return i;
    }
  }
  return std::nullopt;
}

Result<void> FieldTracker::mark(std::size_t index, const Reader* reader) {
  // seen_ holds 64 bits, so index must stay below 64. For a larger index, std::bitset::test throws
  // std::out_of_range.
  if (seen_.test(index)) {
    return std::unexpected(positioned(reader, duplicate_field(shape_.fields[index].name)));
  }
  seen_.set(index);
  return {};
}

Result<void> FieldTracker::check_required(const Reader* reader) const {
  // Walks the table in declaration order and reports only the first absent required field.
  // Optional and defaulted fields may stay unseen.
  for (std::size_t i = 0; i < shape_.fields.size(); ++i) {
    if (!seen_.test(i) && shape_.fields[i].presence == Presence::required) {
      return std::unexpected(positioned(reader, missing_field(shape_.fields[i].name)));
    }
  }
  return {};
}

namespace detail {

Result<bool> begin_record(Reader& reader, const RecordShape& shape) {
  // The token is peeked only when an array is allowed. Otherwise begin_object is given "struct
  // Name" so a wrong value is described against the record.
  if (shape.accepts_array) {
    auto token = reader.peek();
    if (!token) return std::unexpected(std::move(token.error()));
    if (*token == Token::array) {
      if (auto opened = reader.begin_array(); !opened)
        return std::unexpected(std::move(opened.error()));
      return true;
    }
  }
  if (auto opened = reader.begin_object(struct_name(shape)); !opened) {
    return std::unexpected(std::move(opened.error()));
  }
  return false;
}

// Fields with a default take it; the first one without fails, named by its position.
Result<void> check_short_array(const Reader* reader, const RecordShape& shape,
                               std::size_t first_absent) {
  // Fields before first_absent were read. Every later field must be defaulted; an optional one
  // fails like a required one. For example, with {required a, defaulted b, optional c} and one
  // element, i = 2 fails as "invalid length 2, expected struct X with 3 elements".
  for (std::size_t i = first_absent; i < shape.fields.size(); ++i) {
    if (shape.fields[i].presence != Presence::defaulted) {
      return std::unexpected(positioned(reader, invalid_length(i, sequence_name(shape))));
    }
  }
  return {};
}

Result<void> too_many_elements(std::size_t count) {
  // Carries no position, since it serves the parsed-value path.
  return std::unexpected(invalid_length(count, "fewer elements in array"));
}

Result<void> not_a_record(const Value& value, const RecordShape& shape) {
  return std::unexpected(invalid_type(describe(value), struct_name(shape)));
}

}  // namespace detail

Result<void> read_text(Reader& reader, std::string& out) {
  return reader.read_string_into(out);
}

Result<void> read_optional_text(Reader& reader, std::optional<std::string>& out) {
  auto token = reader.peek();
  if (!token) return std::unexpected(std::move(token.error()));
  // Null clears the optional and is then consumed by read_null. Any other token must be a string.
  if (*token == Token::null) {
    out.reset();
    return reader.read_null();
  }
  // emplace replaces any held string with a new empty one before reading into it.
  return reader.read_string_into(out.emplace());
}

Result<void> read_text_list(Reader& reader, std::vector<std::string>& out) {
  if (auto ok = reader.begin_array(); !ok) return ok;
  for (std::size_t count = 0;; ++count) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) {
      // Trims entries beyond those just read. On a failure, out keeps the entries overwritten so
      // far and its old size.
      out.resize(count);
      return {};
    }
    // Grows only when the list is longer than any earlier one, so existing strings are overwritten
    // in place.
    if (count == out.size()) out.emplace_back();
    if (auto ok = reader.read_string_into(out[count]); !ok) return ok;
  }
}

Result<void> text_from_value(const Value& value, std::string& out) {
  if (!value.is_string()) return std::unexpected(invalid_type(describe(value), "a string"));
  out = value.as_string();
  return {};
}

Result<void> optional_text_from_value(const Value& value, std::optional<std::string>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  return text_from_value(value, out.emplace());
}

Result<void> bool_from_value(const Value& value, bool& out) {
  if (!value.is_bool()) return std::unexpected(invalid_type(describe(value), "a boolean"));
  out = value.as_bool();
  return {};
}

std::optional<std::int32_t> int32_from_value(const Value& value) {
  // Only the integer kind is accepted. Values outside [-2147483648, 2147483647], such as
  // 2147483648, give nullopt.
  if (value.kind() != Kind::integer) return std::nullopt;
  const std::int64_t number = value.as_int();
  if (number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(number);
}

// record_ is a reference, so the Value must outlive this object.
LenientRecord::LenientRecord(const Value& record) : record_(record), ok_(record.is_object()) {}

const Value* LenientRecord::member(std::string_view key, bool null_counts_as_absent) const {
  const Value* value = record_.find(key);
  if (value == nullptr || (null_counts_as_absent && value->is_null())) return nullptr;
  return value;
}

// Absent, null or non-string all fail, returning an empty string.
std::string LenientRecord::required_text(std::string_view key) {
  const Value* value = member(key, false);
  if (value == nullptr || !value->is_string()) {
    ok_ = false;
    return {};
  }
  return value->as_string();
}

// Null is present but not a string, so it fails instead of taking the fallback.
std::string LenientRecord::text_or(std::string_view key, std::string_view fallback) {
  const Value* value = member(key, false);
  if (value == nullptr) return std::string(fallback);
  if (!value->is_string()) {
    ok_ = false;
    return {};
  }
  return value->as_string();
}

std::optional<std::string> LenientRecord::optional_text(std::string_view key) {
  const Value* value = member(key, true);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) {
    ok_ = false;
    return std::nullopt;
  }
  return value->as_string();
}

// Failure returns 0, and ok() tells it apart from a real zero.
std::int32_t LenientRecord::required_int32(std::string_view key) {
  const Value* value = member(key, false);
  const auto number = value == nullptr ? std::nullopt : int32_from_value(*value);
  if (!number) ok_ = false;
  return number.value_or(0);
}

// Absent gives the fallback without failing. A wrong type or an out-of-range number gives the
// fallback and fails.
std::int32_t LenientRecord::int32_or(std::string_view key, std::int32_t fallback) {
  const Value* value = member(key, false);
  if (value == nullptr) return fallback;
  const auto number = int32_from_value(*value);
  if (!number) ok_ = false;
  return number.value_or(fallback);
}

std::optional<std::int32_t> LenientRecord::optional_int32(std::string_view key) {
  const Value* value = member(key, true);
  if (value == nullptr) return std::nullopt;
  const auto number = int32_from_value(*value);
  if (!number) ok_ = false;
  return number;
}

bool LenientRecord::required_boolean(std::string_view key) {
  const Value* value = member(key, false);
  if (value == nullptr || !value->is_bool()) {
    ok_ = false;
    return false;
  }
  return value->as_bool();
}

bool LenientRecord::boolean_or(std::string_view key, bool fallback) {
  const Value* value = member(key, false);
  if (value == nullptr) return fallback;
  if (!value->is_bool()) {
    ok_ = false;
    return fallback;
  }
  return value->as_bool();
}

std::optional<bool> LenientRecord::optional_boolean(std::string_view key) {
  const Value* value = member(key, true);
  if (value == nullptr) return std::nullopt;
  if (!value->is_bool()) {
    ok_ = false;
    return std::nullopt;
  }
  return value->as_bool();
}

// Any non-string entry discards the whole list and fails the record.
std::vector<std::string> LenientRecord::text_list_or_empty(std::string_view key) {
  const Value* value = member(key, false);
  if (value == nullptr) return {};
  if (!value->is_array()) {
    ok_ = false;
    return {};
  }
  std::vector<std::string> texts;
  for (const Value& entry : value->as_array()) {
    if (!entry.is_string()) {
      ok_ = false;
      return {};
    }
    texts.push_back(entry.as_string());
  }
  return texts;
}

std::optional<std::vector<std::string>> LenientRecord::optional_text_list(std::string_view key) {
  // Null or absent gives nullopt. Otherwise the member is looked up again, and a non-array yields
  // an engaged empty list with ok() false.
  if (member(key, true) == nullptr) return std::nullopt;
  return text_list_or_empty(key);
}

std::optional<std::vector<std::int32_t>> LenientRecord::optional_int32_list(std::string_view key) {
  const Value* value = member(key, true);
  if (value == nullptr) return std::nullopt;
  if (!value->is_array()) {
    ok_ = false;
    return std::nullopt;
  }
  std::vector<std::int32_t> numbers;
  for (const Value& entry : value->as_array()) {
    // One entry that is not a 32-bit integer discards the list and fails the record.
    const auto number = int32_from_value(entry);
    if (!number) {
      ok_ = false;
      return std::nullopt;
    }
    numbers.push_back(*number);
  }
  return numbers;
}

}  // namespace tervalo::json
