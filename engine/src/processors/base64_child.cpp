/*
 * Walks the element's children in order, skipping children not tagged base64 and base64 children
 * without text, and stops at the first hit.
 */
#include "processors/base64_child.hpp"

#include "processors/processor_frame.hpp"

namespace tervalo::engine {

std::optional<std::string_view> base64ChildText(const json::Value& element) {
  for (const json::Value& child : elementChildren(element)) {
    if (elementTagName(child) != "base64") continue;
    if (const auto text = optionalStringField(child, "_text")) return text;
  }
  return std::nullopt;
}

}  // namespace tervalo::engine
