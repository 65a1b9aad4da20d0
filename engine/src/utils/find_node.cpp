#include "utils/find_node.hpp"

#include <limits>

#include "json/json_write.hpp"
#include "utils/element_json.hpp"

namespace tervalo::engine {

namespace {

void write_element(std::string_view text, std::size_t start, std::string& out) {
  const ElementLayout element = elementLayoutAt(text, start);
  out += "{\"_tagName\":";
  json::append_string_literal(out, element.tag_name);
  if (element.text) {
    out += ",\"_text\":";
    json::append_string_literal(out, *element.text);
  }
  if (element.children) {
    out += ",\"_children\":[";
    bool first = true;
    for (std::size_t child : *element.children) {
      if (!first) out += ',';
      first = false;
      write_element(text, child, out);
    }
    out += ']';
  }
  for (const auto& [key, value] : element.attributes) {
    out += ',';
    json::append_string_literal(out, key);
    out += ':';
    json::write_to(out, attributeValue(text, value));
  }
  out += '}';
}

}  // namespace

std::string findNode(std::string_view node_json, std::string_view tag) {
  // Elements open in document order, an element before its children and each child's subtree
  // before the next child, so the first match is the matching element that starts first.
  constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  std::size_t first_match = none;
  const auto root = parseElementJson(node_json, [&](std::size_t start, std::string_view tag_name) {
    if (tag_name == tag && start < first_match) first_match = start;
  });
  if (!root || first_match == none) return "null";
  std::string out;
  // The answer is about as long as the part of the text it comes from.
  out.reserve(first_match == 0 ? node_json.size() : 0);
  write_element(node_json, first_match, out);
  return out;
}

}  // namespace tervalo::engine
