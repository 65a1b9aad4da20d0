#pragma once
// What every response processor shares: the data elements it reads, the choice of the one
// element a record processor reads, and the field readers over an element's members.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_value.hpp"
#include "utils/element_accessors.hpp"

namespace tervalo::engine {

// The JSON array of data elements; text that is not exactly one JSON array reads as empty.
json::Array parseElementArray(std::string_view data_json);

// The first element whose `_tagName` is a string equal to tag; nullptr when none.
const json::Value* findElementByTag(const json::Array& elements, std::string_view tag);

// The element a record processor reads: the first with one of the tags (each tag searched over
// the whole array before the next), else the first with the member (when one is named), else
// the first element; an empty object for an empty array, so every field takes its default.
const json::Value& rootElement(const json::Array& elements,
                               std::initializer_list<std::string_view> tags,
                               std::string_view member = {});

// The member's text when it is a string (the empty string included); nullopt otherwise.
std::optional<std::string_view> optionalStringField(const json::Value& element,
                                                    std::string_view key);

// A JSON integer that fits int64, or a string that reads wholly as one; 0 otherwise.
std::int64_t intField(const json::Value& element, std::string_view key);

// The first key that yields an integer by the intField rule; 0 when none does.
std::int64_t firstIntField(const json::Value& element,
                           std::initializer_list<std::string_view> keys);

// Any JSON number, or a string in decimal floating-point notation; 0 otherwise.
double numberField(const json::Value& element, std::string_view key);

// A JSON boolean as it is; the strings "yes", "YES" and "true" are true; anything else false.
bool flagField(const json::Value& element, std::string_view key);

// null for an absent optional text, the text otherwise.
json::Value textOrNull(std::optional<std::string_view> text);

}  // namespace tervalo::engine
