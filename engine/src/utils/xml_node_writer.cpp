#include "utils/xml_node_writer.hpp"

#include "utils/element_record.hpp"

namespace tervalo::engine {

namespace {

void append_attribute_value(std::string& out, std::string_view value) {
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      default:
        out += c;
    }
  }
}

void append_text(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

void write_element(std::string& out, const ElementRecord& element) {
  out += '<';
  out += element.tag_name;
  for (const auto& [key, value] : element.attributes) {
    if (!value.is_string()) continue;
    out += ' ';
    out += key;
    out += "=\"";
    append_attribute_value(out, value.as_string());
    out += '"';
  }
  const bool has_text = element.text && !element.text->empty();
  const bool has_children = element.children && !element.children->empty();
  if (!has_text && !has_children) {
    out += "/>";
    return;
  }
  out += '>';
  if (has_text) append_text(out, *element.text);
  if (has_children) {
    for (const ElementRecord& child : *element.children) write_element(out, child);
  }
  out += "</";
  out += element.tag_name;
  out += '>';
}

}  // namespace

std::string serializeXmlNode(std::string_view node_json) {
  const auto root = parseElementJson(node_json);
  if (!root) return {};
  std::string out;
  write_element(out, *root);
  return out;
}

}  // namespace tervalo::engine
