#pragma once
// The reading rules every record shares, in text and in parsed values: an object form whose keys
// name the fields (unknown keys skipped, a repeated key refused, missing required fields named in
// declaration order) and an array form that gives the fields by position. The record supplies
// its field table and one callback that reads the value of one field.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/json_reader.hpp"
#include "json/json_result.hpp"
#include "json/json_value.hpp"

namespace tervalo {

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

// Reads the value of field `index` (its position in RecordShape::fields) into the record.
using TextFieldReader = std::function<json::Result<void>(json::Reader&, std::size_t index)>;
using ValueFieldReader = std::function<json::Result<void>(const json::Value&, std::size_t index)>;

// Reads one record at the reader's position; errors carry the reader's line and column.
json::Result<void> read_record_text(json::Reader& reader, const RecordShape& shape,
                                    const TextFieldReader& read_field);
// Reads one record from a parsed value; object keys are visited in ascending byte order.
json::Result<void> read_record_value(const json::Value& value, const RecordShape& shape,
                                     const ValueFieldReader& read_field);

// Field value readers for text. Optional fields take null as absent.
json::Result<void> read_text(json::Reader& reader, std::string& out);
json::Result<void> read_optional_text(json::Reader& reader, std::optional<std::string>& out);

// Field value readers for parsed values, with the same messages as the text readers.
json::Result<void> text_from_value(const json::Value& value, std::string& out);
json::Result<void> optional_text_from_value(const json::Value& value,
                                            std::optional<std::string>& out);
json::Result<void> bool_from_value(const json::Value& value, bool& out);

}  // namespace tervalo
