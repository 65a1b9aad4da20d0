#pragma once
// Reading one protocol element in its JSON form (the engine's element record) without building
// a tree: the tag name is required, text and children are optional (null counts as absent), and
// every other member is an attribute with a JSON value of any kind, ordered by key. A missing or
// repeated `_tagName`, a repeated `_text` or `_children`, or anything but an object fails.
//
// Children and attribute values stay where they are in the text and are read when a writer
// needs them, so a large tree costs no more memory than its text.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_result.hpp"
#include "json/json_value.hpp"

namespace tervalo::engine {

// Byte offsets of one JSON value in the text.
struct ValueSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// One element with its members located in the text.
struct ElementLayout {
  std::string tag_name;
  std::optional<std::string> text;
  // Where each child element starts in the text.
  std::optional<std::vector<std::size_t>> children;
  // Ascending byte order of the key, one entry per key (a repeated attribute keeps the last).
  std::vector<std::pair<std::string, ValueSpan>> attributes;
};

// Called for every element of a tree: its start offset and its tag name.
using ElementVisitor = std::function<void(std::size_t start, std::string_view tag_name)>;

// Checks that the whole text is one element record and answers the root's layout; the
// visitor, when given, sees every element of the tree on the way.
json::Result<ElementLayout> parseElementJson(std::string_view text,
                                             const ElementVisitor& visit = {});

// For text that parseElementJson accepted: the layout of the element starting at start (its
// children are located, not read), and an attribute's value.
ElementLayout elementLayoutAt(std::string_view text, std::size_t start);
json::Value attributeValue(std::string_view text, ValueSpan value);

}  // namespace tervalo::engine
