#pragma once
// Reading the calendar records (events, tasks, rules) from the page's JSON by the rules its
// records follow everywhere: a member of the wrong JSON type makes the whole record unreadable,
// an optional member may be absent or null, a member with a default may be absent but not
// null, and unknown members are ignored. Numbers of the 32-bit fields must be integers in range.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_record_writer.hpp"
#include "json/json_value.hpp"
#include "utils/json_record_fields.hpp"

namespace tervalo::engine::calendar {

class FieldReader {
 public:
  // A value that is not an object is unreadable from the start.
  explicit FieldReader(const json::Value& record);

  // False once any member was missing or of the wrong type.
  bool ok() const { return ok_; }

  std::string required_text(std::string_view key);
  std::string text_or(std::string_view key, std::string_view fallback);
  std::optional<std::string> optional_text(std::string_view key);

  std::int32_t int32_or(std::string_view key, std::int32_t fallback);
  std::optional<std::int32_t> optional_int32(std::string_view key);

  bool boolean_or(std::string_view key, bool fallback);
  std::optional<bool> optional_boolean(std::string_view key);

  std::vector<std::string> text_list_or_empty(std::string_view key);
  std::optional<std::vector<std::string>> optional_text_list(std::string_view key);
  std::optional<std::vector<std::int32_t>> optional_int32_list(std::string_view key);

  // A member holding a nested record or a list of them, for the caller to read; nullptr when
  // absent or null.
  const json::Value* optional_member(std::string_view key);

  const json::Value& record() const { return record_; }

  // Marks the record unreadable, for a nested record that failed.
  void fail() { ok_ = false; }

 private:
  // The member when present; nullptr also for null when null counts as absent.
  const json::Value* member(std::string_view key, bool null_counts_as_absent);

  const json::Value& record_;
  bool ok_;
};

// A list member of nested records: absent or null leaves it out, anything but an array of
// readable records fails the record.
template <typename Entry, typename ReadEntry>
std::optional<std::vector<Entry>> read_list(FieldReader& fields, std::string_view key,
                                            ReadEntry read_entry) {
  std::optional<std::vector<Entry>> entries;
  if (!read_optional_list_field(fields.record(), key, entries, read_entry)) fields.fail();
  return entries;
}

template <typename Record, typename ReadRecord>
std::optional<Record> read_nested(FieldReader& fields, std::string_view key,
                                  ReadRecord read_record) {
  const json::Value* value = fields.optional_member(key);
  if (value == nullptr) return std::nullopt;
  auto record = read_record(*value);
  if (!record) fields.fail();
  return record;
}

// Writes the list under key, each entry by write_entry.
template <typename Entry, typename WriteEntry>
void write_list_member(json::RecordWriter& record, std::string_view key,
                       const std::vector<Entry>& entries, WriteEntry write_entry) {
  std::string& out = record.member(key);
  out += '[';
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ',';
    write_entry(out, entries[i]);
  }
  out += ']';
}

// The integer when value is a JSON integer that fits 32 bits.
std::optional<std::int32_t> int32_of(const json::Value& value);

// A text that is wholly an optionally signed decimal integer within 32 bits.
std::optional<std::int32_t> parse_int32(std::string_view text);

}  // namespace tervalo::engine::calendar
