#pragma once
// The engine's own record of one protocol element, read from its JSON form: the tag name is
// required, text and children are optional (null counts as absent), and every other member is
// an attribute kept with its JSON value, ordered by key.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_reader.hpp"
#include "json/json_result.hpp"
#include "json/json_value.hpp"

namespace tervalo::engine {

struct ElementRecord {
  std::string tag_name;
  std::optional<std::string> text;
  std::optional<std::vector<ElementRecord>> children;
  // Ascending byte order of the key, one entry per key (a repeated attribute keeps the last).
  std::vector<std::pair<std::string, json::Value>> attributes;
};

// Reads one element record that must make up the whole text. A missing or repeated
// `_tagName`, a repeated `_text` or `_children`, or anything but an object fails the read.
json::Result<ElementRecord> parseElementJson(std::string_view text);

// Reads the reader's next value as an element record.
json::Result<ElementRecord> readElementRecord(json::Reader& reader);

// Appends the record as JSON: "_tagName", then "_text" and "_children" when present, then the
// attributes in key order.
void writeElementJson(std::string& out, const ElementRecord& element);

}  // namespace tervalo::engine
