#pragma once
// The reading rules every record of the host and the engine shares: an object form whose keys
// name the fields (unknown keys skipped, a repeated key refused, missing required fields named
// in declaration order) and, where the record allows it, an array form that gives the fields by
// position. The record supplies its field table and one callable that reads the value of one
// field by its index in that table. Records are read both from text (at a reader's position,
// errors carrying line and column) and from parsed values.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_reader.hpp"
#include "json/json_result.hpp"
#include "json/json_value.hpp"

namespace tervalo::json {

// What a missing key means for a field.
enum class Presence {
  required,   // missing in an object, or beyond the end of an array: the read fails
  optional,   // missing in an object: absent; beyond the end of an array: the read fails
  defaulted,  // missing anywhere: the record keeps its default value
};

struct FieldRule {
  std::string_view name;
  Presence presence;
};

struct RecordShape {
  std::string_view name;  // "Address": messages say "struct Address"
  std::span<const FieldRule> fields;
  bool accepts_array = true;
};

// The keys of one record object read so far: a key given twice fails the record, and so does a
// required key that never came. Records of up to 64 fields.
class FieldTracker {
 public:
  explicit FieldTracker(const RecordShape& shape) : shape_(shape) {}

  // The index of `key` among the record's fields, or nothing for a key the record does not
  // name. Records written by this program come in field order, so the next field is tried first.
  std::optional<std::size_t> index_of(std::string_view key);
  // "duplicate field `name`" when the field was read before, without a position when `reader`
  // is null.
  Result<void> mark(std::size_t index, const Reader* reader);
  // "missing field `name`" for the first required field that was not read, without a position
  // when `reader` is null.
  Result<void> check_required(const Reader* reader) const;

 private:
  const RecordShape& shape_;
  std::bitset<64> seen_;
  std::size_t next_ = 0;
};

namespace detail {
// Opens the record at the reader's position: true for the array form, false for the object form.
Result<bool> begin_record(Reader& reader, const RecordShape& shape);
// The failure of an array that ended before field `first_absent`, if one of the rest needs a value.
Result<void> check_short_array(const Reader* reader, const RecordShape& shape,
                               std::size_t first_absent);
Result<void> too_many_elements(std::size_t count);
Result<void> not_a_record(const Value& value, const RecordShape& shape);
}  // namespace detail

// Reads one record at the reader's position. `read_field(reader, index)` reads one field's value
// and answers Result<void>.
template <class ReadField>
Result<void> read_record(Reader& reader, const RecordShape& shape, ReadField&& read_field) {
  auto array_form = detail::begin_record(reader, shape);
  if (!array_form) return std::unexpected(std::move(array_form.error()));
  if (*array_form) {
    for (std::size_t i = 0; i < shape.fields.size(); ++i) {
      auto more = reader.next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return detail::check_short_array(&reader, shape, i);
      if (auto read = read_field(reader, i); !read) return read;
    }
    return reader.end_array();
  }
  FieldTracker fields(shape);
  std::string_view key;
  for (;;) {
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    const auto index = fields.index_of(key);
    if (!index) {
      if (auto skipped = reader.skip_value(); !skipped) return skipped;
      continue;
    }
    if (auto marked = fields.mark(*index, &reader); !marked) return marked;
    if (auto read = read_field(reader, *index); !read) return read;
  }
  return fields.check_required(&reader);
}

// Reads one record from a parsed value; object keys are visited in ascending byte order.
// `read_field(value, index)` reads one field's value and answers Result<void>.
template <class ReadField>
Result<void> read_record(const Value& value, const RecordShape& shape, ReadField&& read_field) {
  if (value.is_object()) {
    FieldTracker fields(shape);
    for (const auto& [key, member] : value.as_object()) {
      const auto index = fields.index_of(key);
      if (!index) continue;
      // A parsed object holds each key once, so marking cannot fail.
      static_cast<void>(fields.mark(*index, nullptr));
      if (auto read = read_field(member, *index); !read) return read;
    }
    return fields.check_required(nullptr);
  }
  if (value.is_array() && shape.accepts_array) {
    const Array& items = value.as_array();
    for (std::size_t i = 0; i < shape.fields.size(); ++i) {
      if (i == items.size()) return detail::check_short_array(nullptr, shape, i);
      if (auto read = read_field(items[i], i); !read) return read;
    }
    if (items.size() > shape.fields.size()) return detail::too_many_elements(items.size());
    return {};
  }
  return detail::not_a_record(value, shape);
}

// Field value readers for text. Optional fields take null as absent.
Result<void> read_text(Reader& reader, std::string& out);
Result<void> read_optional_text(Reader& reader, std::optional<std::string>& out);
// A JSON array of strings; the strings already in `out` are reused, so that a record read again
// and again keeps their capacity.
Result<void> read_text_list(Reader& reader, std::vector<std::string>& out);

// Field value readers for parsed values, with the same messages as the text readers.
Result<void> text_from_value(const Value& value, std::string& out);
Result<void> optional_text_from_value(const Value& value, std::optional<std::string>& out);
Result<void> bool_from_value(const Value& value, bool& out);

// The integer when value is a JSON integer that fits 32 bits.
std::optional<std::int32_t> int32_from_value(const Value& value);

// Lenient reading, for the records the page hands the engine whole (events, tasks, contacts,
// filter rules): no message and no position, only whether the record is readable. A member of
// the wrong JSON type makes the whole record unreadable, an optional member may be absent or
// null, a member with a fallback may be absent but not null, unknown members are ignored and
// so is a record's form: only objects are read. The caller reads every member and then drops the
// whole record when ok() is false, rather than act on part of it.
class LenientRecord {
 public:
  // A value that is not an object is unreadable from the start.
  explicit LenientRecord(const Value& record);

  // False once any member was missing or of the wrong type.
  bool ok() const { return ok_; }
  // Marks the record unreadable, for a nested record or a check of the caller's that failed.
  void fail() { ok_ = false; }

  std::string required_text(std::string_view key);
  std::string text_or(std::string_view key, std::string_view fallback);
  std::optional<std::string> optional_text(std::string_view key);

  std::int32_t required_int32(std::string_view key);
  std::int32_t int32_or(std::string_view key, std::int32_t fallback);
  std::optional<std::int32_t> optional_int32(std::string_view key);

  bool required_boolean(std::string_view key);
  bool boolean_or(std::string_view key, bool fallback);
  std::optional<bool> optional_boolean(std::string_view key);

  std::vector<std::string> text_list_or_empty(std::string_view key);
  std::optional<std::vector<std::string>> optional_text_list(std::string_view key);
  std::optional<std::vector<std::int32_t>> optional_int32_list(std::string_view key);

  // A list of nested records, each read by read_entry (nullopt fails the record); absent or null
  // leaves it out.
  template <typename Entry, typename ReadEntry>
  std::optional<std::vector<Entry>> optional_list(std::string_view key, ReadEntry read_entry) {
    const Value* value = member(key, true);
    if (value == nullptr) return std::nullopt;
    if (!value->is_array()) {
      ok_ = false;
      return std::nullopt;
    }
    std::vector<Entry> entries;
    for (const Value& item : value->as_array()) {
      std::optional<Entry> entry = read_entry(item);
      if (!entry) {
        ok_ = false;
        return std::nullopt;
      }
      entries.push_back(std::move(*entry));
    }
    return entries;
  }

  // The same for a list that must be there: absent or null fails the record.
  template <typename Entry, typename ReadEntry>
  std::vector<Entry> required_list(std::string_view key, ReadEntry read_entry) {
    if (member(key, true) == nullptr) ok_ = false;
    return optional_list<Entry>(key, read_entry).value_or(std::vector<Entry>{});
  }

  // A nested record read by read_record (nullopt fails the record); absent or null leaves it out.
  template <typename Record, typename ReadRecord>
  std::optional<Record> optional_record(std::string_view key, ReadRecord read_record) {
    const Value* value = member(key, true);
    if (value == nullptr) return std::nullopt;
    std::optional<Record> record = read_record(*value);
    if (!record) ok_ = false;
    return record;
  }

 private:
  // The member when present; nullptr also for null when null counts as absent.
  const Value* member(std::string_view key, bool null_counts_as_absent) const;

  const Value& record_;
  bool ok_;
};

}  // namespace tervalo::json
