/*
 * Implements the shared reading layer over parsed answers. parseElementArray turns the text into
 * the element array every processor walks. findElementByTag and rootElement pick elements from
 * that array. The field readers turn members into typed values with fixed defaults, so a missing
 * or mistyped member yields a default value instead of an error.
 */
#include "processors/processor_frame.hpp"

#include "json/json_parse.hpp"
#include "utils/number_text.hpp"

namespace tervalo::engine {

namespace {

// Shared by intField and firstIntField. It accepts a signed-integer member or a string that
// parse_int64 accepts; any other kind, unsigned integers included, gives nullopt.
std::optional<std::int64_t> integer_of(const json::Value* member) {
  if (member == nullptr) return std::nullopt;
  if (member->kind() == json::Kind::integer) return member->as_int();
  if (member->is_string()) return parse_int64(member->as_string());
  return std::nullopt;
}

}  // namespace

json::Array parseElementArray(std::string_view data_json) {
  auto parsed = json::parse(data_json);
  // A parse failure and a non-array top level both give an empty array.
  if (!parsed || !parsed->is_array()) return {};
  // Moves the array out of the parsed value instead of copying every element.
  return std::move(parsed->as_array());
}

const json::Value* findElementByTag(const json::Array& elements, std::string_view tag) {
  for (const json::Value& element : elements) {
    // Elements without a string _tagName never match.
    const json::Value* name = element.find("_tagName");
    if (name != nullptr && name->is_string() && name->as_string() == tag) return &element;
  }
  return nullptr;
}

const json::Value& rootElement(const json::Array& elements,
                               std::initializer_list<std::string_view> tags,
                               std::string_view member) {
  // Static so that the reference returned for an empty array stays valid after the call.
  static const json::Value empty_element{json::Object{}};
  // Tags are tried in list order, each over the whole array. For example, tags {a, b} return the
  // first a even when a b element comes earlier.
  for (std::string_view tag : tags) {
    if (const json::Value* found = findElementByTag(elements, tag)) return *found;
  }
  // An empty member name skips the member search.
  if (!member.empty()) {
    for (const json::Value& element : elements) {
      if (element.find(member) != nullptr) return element;
    }
  }
  return elements.empty() ? empty_element : elements.front();
}

std::optional<std::string_view> optionalStringField(const json::Value& element,
                                                    std::string_view key) {
  const json::Value* member = element.find(key);
  if (member == nullptr || !member->is_string()) return std::nullopt;
  return member->as_string();
}

std::int64_t intField(const json::Value& element, std::string_view key) {
  return integer_of(element.find(key)).value_or(0);
}

std::int64_t firstIntField(const json::Value& element,
                           std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    if (const auto value = integer_of(element.find(key))) return *value;
  }
  return 0;
}

double numberField(const json::Value& element, std::string_view key) {
  const json::Value* member = element.find(key);
  // Integers, unsigned integers and floats convert directly, and a string is parsed as a decimal.
  // Missing members and other kinds give 0.
  if (member == nullptr) return 0;
  switch (member->kind()) {
    case json::Kind::integer:
      return static_cast<double>(member->as_int());
    case json::Kind::unsigned_integer:
      return static_cast<double>(member->as_big_uint());
    case json::Kind::floating:
      return member->as_double();
    case json::Kind::string:
      return parse_decimal_double(member->as_string()).value_or(0);
    default:
      return 0;
  }
}

bool flagField(const json::Value& element, std::string_view key) {
  const json::Value* member = element.find(key);
  if (member == nullptr) return false;
  if (member->is_bool()) return member->as_bool();
  if (!member->is_string()) return false;
  const std::string& text = member->as_string();
  // Matching is exact, so Yes, 1 and TRUE are all false.
  return text == "yes" || text == "YES" || text == "true";
}

json::Value textOrNull(std::optional<std::string_view> text) {
  // An empty string stays an empty text rather than becoming null.
  return text ? json::Value(*text) : json::Value(nullptr);
}

}  // namespace tervalo::engine
