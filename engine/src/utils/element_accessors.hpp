#pragma once
// Reading the protocol's element form (`_tagName`, `_text`, `_children`, one member per
// attribute) as a plain JSON value. Every accessor answers a neutral value for a value that
// is not an object or a member of another kind, so callers never check shapes themselves.
#include <initializer_list>
#include <span>
#include <string_view>

#include "json/json_value.hpp"

namespace tervalo::engine {

// The string under "_tagName"; "" when absent or not a string.
std::string_view elementTagName(const json::Value& element);

// The string under "_text"; "" when absent or not a string.
std::string_view elementText(const json::Value& element);

// The array under "_children"; empty when absent or not an array.
std::span<const json::Value> elementChildren(const json::Value& element);

// The string under key; "" when absent or not a string.
std::string_view jsonStringField(const json::Value& element, std::string_view key);

// The first non-empty string under the keys, in the order given; "" when none.
std::string_view firstStringField(const json::Value& element,
                                  std::initializer_list<std::string_view> keys);

}  // namespace tervalo::engine
