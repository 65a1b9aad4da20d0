#include "utils/find_node.hpp"

#include "utils/element_record.hpp"

namespace tervalo::engine {

namespace {

const ElementRecord* find_first(const ElementRecord& element, std::string_view tag) {
  if (element.tag_name == tag) return &element;
  if (!element.children) return nullptr;
  for (const ElementRecord& child : *element.children) {
    if (const ElementRecord* found = find_first(child, tag)) return found;
  }
  return nullptr;
}

}  // namespace

std::string findNode(std::string_view node_json, std::string_view tag) {
  const auto root = parseElementJson(node_json);
  if (!root) return "null";
  const ElementRecord* found = find_first(*root, tag);
  if (found == nullptr) return "null";
  std::string out;
  // The answer is usually about as long as the part of the input it came from.
  out.reserve(found == &*root ? node_json.size() : 0);
  writeElementJson(out, *found);
  return out;
}

}  // namespace tervalo::engine
