#include "utils/xml_node_writer.hpp"

#include "utils/element_json.hpp"
#include "utils/xml_escape.hpp"
#include "utils/xml_name.hpp"

namespace tervalo::engine {

namespace {

void write_element(std::string_view json_text, std::size_t start, std::string& out) {
  const ElementLayout element = elementLayoutAt(json_text, start);
  // A tag or key that is no XML name would change the document's structure; such an element
  // is left out with its subtree, such an attribute alone.
  if (!is_xml_name(element.tag_name)) return;
  out += '<';
  out += element.tag_name;
  for (const auto& [key, span] : element.attributes) {
    const json::Value value = attributeValue(json_text, span);
    if (!value.is_string() || !is_xml_name(key)) continue;
    out += ' ';
    out += key;
    out += "=\"";
    append_xml_escaped(out, value.as_string(), kXmlAttributeEscapes);
    out += '"';
  }
  const bool has_text = element.text && !element.text->empty();
  const std::vector<std::size_t> children = element.children.value_or(std::vector<std::size_t>{});
  if (!has_text && children.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  if (has_text) append_xml_escaped(out, *element.text, kXmlTextEscapes);
  for (std::size_t child : children) write_element(json_text, child, out);
  out += "</";
  out += element.tag_name;
  out += '>';
}

}  // namespace

std::string serializeXmlNode(std::string_view node_json) {
  if (!parseElementJson(node_json)) return {};
  std::string out;
  write_element(node_json, 0, out);
  return out;
}

}  // namespace tervalo::engine
