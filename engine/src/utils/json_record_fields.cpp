/*
 * Reads single string members from a parsed object, answering false when they leave the record
 * unusable.
 */
#include "utils/json_record_fields.hpp"

namespace tervalo::engine {

bool read_text_field(const json::Value& object, std::string_view key, std::string& field) {
  const json::Value* member = object.find(key);
  if (member == nullptr || !member->is_string()) return false;
  field = member->as_string();
  return true;
}

bool read_optional_text_field(const json::Value& object, std::string_view key,
                              std::optional<std::string>& field) {
  const json::Value* member = object.find(key);
  // Absent or null leaves the field untouched and still succeeds; only a non-string member fails.
  if (member == nullptr || member->is_null()) return true;
  if (!member->is_string()) return false;
  field = member->as_string();
  return true;
}

}  // namespace tervalo::engine
