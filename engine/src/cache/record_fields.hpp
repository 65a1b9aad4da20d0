#pragma once
// Reading and writing the fields that the cache's records share: lists of texts, the
// required/once-only bookkeeping of record keys, and the doubles that always carry a point.
#include <bitset>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_reader.hpp"

namespace tervalo::engine::cache {

json::Result<void> read_string_list(json::Reader& reader, std::vector<std::string>& out);
void write_string_list(std::string& out, const std::vector<std::string>& list);

// Appends `,"key":` (without the comma for the first key of a record).
void write_key(std::string& out, std::string_view key, bool first = false);

// Tracks which keys of a record with up to 64 fields were read: a key given twice fails the
// record, and so does a required key that never came.
class FieldTracker {
 public:
  explicit FieldTracker(std::span<const std::string_view> names) : names_(names) {}

  // The index of key among the record's names, or -1 for a key the record does not name.
  // Records written by the cache come in field order, so the expected next field is tried first.
  int index_of(std::string_view key);
  json::Result<void> mark(json::Reader& reader, int index);
  // "missing field `name`" for the first required field that was not read.
  json::Result<void> check_required(const json::Reader& reader, std::bitset<64> optional) const;

 private:
  std::span<const std::string_view> names_;
  std::bitset<64> seen_;
  std::size_t next_ = 0;
};

}  // namespace tervalo::engine::cache
