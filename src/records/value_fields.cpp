/*
 * Implements the field writers. Each one inserts or replaces one key, so writing the same key
 * twice keeps the last value.
 */
#include "records/value_fields.hpp"

namespace tervalo {

void write_text_field(json::Object& object, std::string_view key, std::string_view text) {
  object.insert_or_assign(std::string(key), json::Value(text));
}

void write_size_field(json::Object& object, std::uint64_t size) {
  // The 64-bit size is passed whole, so sizes above 4294967295 are written exactly.
  object.insert_or_assign("size", json::Value(static_cast<unsigned long long>(size)));
}

void write_count_field(json::Object& object, std::string_view key, std::uint32_t count) {
  object.insert_or_assign(std::string(key), json::Value(static_cast<unsigned>(count)));
}

void write_flags_field(json::Object& object, const std::vector<std::string>& flags) {
  // Each flag name becomes a JSON string, kept in the given order.
  json::Array names(flags.begin(), flags.end());
  object.insert_or_assign("flags", json::Value(std::move(names)));
}

void write_has_attachments_field(json::Object& object, bool has_attachments) {
  object.insert_or_assign("has_attachments", json::Value(has_attachments));
}

}  // namespace tervalo
