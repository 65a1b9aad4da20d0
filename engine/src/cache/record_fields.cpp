/*
 * Helpers the cache's JSON records share: a string list read into a vector and written as a
 * compact array, a key writer, and FieldTracker. FieldTracker maps each key read to its field
 * index, fails on a key seen twice, and afterwards fails on a required key never seen.
 */
#include "cache/record_fields.hpp"

#include "json/json_write.hpp"

namespace tervalo::engine::cache {

json::Result<void> read_string_list(json::Reader& reader, std::vector<std::string>& out) {
  // Cleared first, so after a failure out holds only the elements read before it.
  out.clear();
  if (auto ok = reader.begin_array(); !ok) return ok;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
    auto text = reader.read_string();
    if (!text) return std::unexpected(text.error());
    out.push_back(std::move(*text));
  }
}

void write_string_list(std::string& out, const std::vector<std::string>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    json::append_string_literal(out, list[i]);
  }
  out += ']';
}

void write_key(std::string& out, std::string_view key, bool first) {
  if (!first) out += ',';
  json::append_string_literal(out, key);
  out += ':';
}

int FieldTracker::index_of(std::string_view key) {
  // With names a, b, c read in order, each lookup hits on this first test; after an out-of-order
  // key, the scan sets next_ to the slot after it.
  if (next_ < names_.size() && names_[next_] == key) return static_cast<int>(next_++);
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == key) {
      next_ = i + 1;
      return static_cast<int>(i);
    }
  }
  return -1;
}

json::Result<void> FieldTracker::mark(json::Reader& reader, int index) {
  if (seen_.test(static_cast<std::size_t>(index))) {
    return std::unexpected(reader.error_here(
        "duplicate field `" + std::string(names_[static_cast<std::size_t>(index)]) + "`"));
  }
  seen_.set(static_cast<std::size_t>(index));
  return {};
}

json::Result<void> FieldTracker::check_required(const json::Reader& reader,
                                                std::bitset<64> optional) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (!seen_.test(i) && !optional.test(i)) {
      return std::unexpected(reader.error_here("missing field `" + std::string(names_[i]) + "`"));
    }
  }
  return {};
}

}  // namespace tervalo::engine::cache
