#pragma once
// Reading a record's fields from a parsed JSON object, for records the page hands in whole
// (a contact, a filter rule). Each reader answers false when the member makes the record
// unreadable; the caller then drops the whole record rather than act on part of it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.hpp"

namespace tervalo::engine {

// A required string member.
bool read_text_field(const json::Value& object, std::string_view key, std::string& field);

// A string member that may be absent or null (the field stays absent then).
bool read_optional_text_field(const json::Value& object, std::string_view key,
                              std::optional<std::string>& field);

// An array member whose every element read_entry turns into an entry (nullopt fails the
// record); absent or null leaves the list absent.
template <typename Entry, typename ReadEntry>
bool read_optional_list_field(const json::Value& object, std::string_view key,
                              std::optional<std::vector<Entry>>& field, ReadEntry read_entry) {
  const json::Value* member = object.find(key);
  if (member == nullptr || member->is_null()) return true;
  if (!member->is_array()) return false;
  std::vector<Entry> entries;
  for (const json::Value& value : member->as_array()) {
    std::optional<Entry> entry = read_entry(value);
    if (!entry) return false;
    entries.push_back(std::move(*entry));
  }
  field = std::move(entries);
  return true;
}

// The same for a required array member.
template <typename Entry, typename ReadEntry>
bool read_list_field(const json::Value& object, std::string_view key, std::vector<Entry>& field,
                     ReadEntry read_entry) {
  const json::Value* member = object.find(key);
  std::optional<std::vector<Entry>> entries;
  if (member == nullptr || member->is_null() ||
      !read_optional_list_field(object, key, entries, read_entry)) {
    return false;
  }
  field = std::move(*entries);
  return true;
}

}  // namespace tervalo::engine
