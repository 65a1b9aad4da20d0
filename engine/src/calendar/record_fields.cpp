/*
 * FieldReader wraps one JSON record and keeps a single ok_ flag. Each read method returns the
 * member's value, or its fallback, and clears ok_ when the type is wrong, so callers read every
 * field and then check ok() once. The `_or` methods treat null as present, so a null fails them.
 * The `optional_` methods treat null like absence. int32_of and parse_int32 hold numbers to the
 * 32-bit range.
 */
#include "calendar/record_fields.hpp"

#include <limits>

#include "utils/json_record_fields.hpp"
#include "utils/number_text.hpp"

namespace tervalo::engine::calendar {

// A non-object record leaves ok() false whatever is read afterwards.
FieldReader::FieldReader(const json::Value& record) : record_(record), ok_(record.is_object()) {}

const json::Value* FieldReader::member(std::string_view key, bool null_counts_as_absent) {
  const json::Value* value = record_.find(key);
  if (value == nullptr || (null_counts_as_absent && value->is_null())) return nullptr;
  return value;
}

// The result may be empty even when read_text_field fails, so ok() must be checked before it is
// trusted.
std::string FieldReader::required_text(std::string_view key) {
  std::string text;
  if (!read_text_field(record_, key, text)) ok_ = false;
  return text;
}

std::string FieldReader::text_or(std::string_view key, std::string_view fallback) {
  const json::Value* value = member(key, false);
  // Only absence gives the fallback. A null or a number clears ok_ and returns "", not the
  // fallback.
  if (value == nullptr) return std::string(fallback);
  if (!value->is_string()) ok_ = false;
  return value->is_string() ? value->as_string() : std::string();
}

std::optional<std::string> FieldReader::optional_text(std::string_view key) {
  std::optional<std::string> text;
  if (!read_optional_text_field(record_, key, text)) ok_ = false;
  return text;
}

// Null, a non-integer or an out-of-range value such as 3000000000 clears ok_ and returns the
// fallback.
std::int32_t FieldReader::int32_or(std::string_view key, std::int32_t fallback) {
  const json::Value* value = member(key, false);
  if (value == nullptr) return fallback;
  const auto number = int32_of(*value);
  if (!number) ok_ = false;
  return number.value_or(fallback);
}

std::optional<std::int32_t> FieldReader::optional_int32(std::string_view key) {
  // Null here is absence and does not fail the record.
  const json::Value* value = member(key, true);
  if (value == nullptr) return std::nullopt;
  const auto number = int32_of(*value);
  if (!number) ok_ = false;
  return number;
}

bool FieldReader::boolean_or(std::string_view key, bool fallback) {
  const json::Value* value = member(key, false);
  if (value == nullptr) return fallback;
  if (!value->is_bool()) {
    ok_ = false;
    return fallback;
  }
  return value->as_bool();
}

std::optional<bool> FieldReader::optional_boolean(std::string_view key) {
  const json::Value* value = member(key, true);
  if (value == nullptr) return std::nullopt;
  if (!value->is_bool()) {
    ok_ = false;
    return std::nullopt;
  }
  return value->as_bool();
}

// One non-string entry throws away the whole list. For example, ["a",1] returns {} and clears ok_.
std::vector<std::string> FieldReader::text_list_or_empty(std::string_view key) {
  const json::Value* value = member(key, false);
  if (value == nullptr) return {};
  if (!value->is_array()) {
    ok_ = false;
    return {};
  }
  std::vector<std::string> texts;
  for (const json::Value& entry : value->as_array()) {
    if (!entry.is_string()) {
      ok_ = false;
      return {};
    }
    texts.push_back(entry.as_string());
  }
  return texts;
}

std::optional<std::vector<std::string>> FieldReader::optional_text_list(std::string_view key) {
  const json::Value* value = member(key, true);
  if (value == nullptr) return std::nullopt;
  // Null was ruled out above, so a wrong type here gives an engaged empty list along with a
  // cleared ok_.
  return text_list_or_empty(key);
}

std::optional<std::vector<std::int32_t>> FieldReader::optional_int32_list(std::string_view key) {
  const json::Value* value = member(key, true);
  if (value == nullptr) return std::nullopt;
  if (!value->is_array()) {
    ok_ = false;
    return std::nullopt;
  }
  std::vector<std::int32_t> numbers;
  for (const json::Value& entry : value->as_array()) {
    const auto number = int32_of(entry);
    if (!number) {
      ok_ = false;
      return std::nullopt;
    }
    numbers.push_back(*number);
  }
  return numbers;
}

const json::Value* FieldReader::optional_member(std::string_view key) {
  return member(key, true);
}

std::optional<std::int32_t> int32_of(const json::Value& value) {
  // Only the integer kind passes, so 1.0 is refused even though it has an integral value.
  if (value.kind() != json::Kind::integer) return std::nullopt;
  const std::int64_t number = value.as_int();
  // The range check runs on the 64-bit value, so 2147483648 gives nullopt instead of wrapping.
  if (number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(number);
}

std::optional<std::int32_t> parse_int32(std::string_view text) {
  const auto number = parse_int64(text);
  if (!number) return std::nullopt;
  // Reuses int32_of's range check: "-5" gives -5 and "99999999999" gives nullopt.
  return int32_of(json::Value(*number));
}

}  // namespace tervalo::engine::calendar
