/*
 * Reads element members through json::Value::find. Each accessor answers an empty view or span
 * when the member is absent or of another kind.
 */
#include "utils/element_accessors.hpp"

namespace tervalo::engine {

std::string_view jsonStringField(const json::Value& element, std::string_view key) {
  const json::Value* member = element.find(key);
  return member != nullptr && member->is_string() ? std::string_view(member->as_string())
                                                  : std::string_view();
}

std::string_view elementTagName(const json::Value& element) {
  return jsonStringField(element, "_tagName");
}

std::string_view elementText(const json::Value& element) {
  return jsonStringField(element, "_text");
}

std::span<const json::Value> elementChildren(const json::Value& element) {
  const json::Value* children = element.find("_children");
  if (children == nullptr || !children->is_array()) return {};
  return children->as_array();
}

std::string_view firstStringField(const json::Value& element,
                                  std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    const std::string_view value = jsonStringField(element, key);
    // An empty string counts as absent, so the next key is tried: {name:"", key:"x"} with the keys
    // name, key gives "x".
    if (!value.empty()) return value;
  }
  return {};
}

}  // namespace tervalo::engine
