#include "utils/xml_escape.hpp"

namespace tervalo::engine {

void append_xml_escaped(std::string& out, std::string_view s, XmlEscapes escapes) {
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += escapes.greater_than ? "&gt;" : ">";
        break;
      case '"':
        out += escapes.double_quote ? "&quot;" : "\"";
        break;
      case '\'':
        out += escapes.apostrophe ? "&apos;" : "'";
        break;
      default:
        out += c;
    }
  }
}

std::string escapeXml(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_xml_escaped(out, s, XmlEscapes{});
  return out;
}

std::string escape_xml_keeping_apostrophe(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_xml_escaped(out, s, XmlEscapes{.apostrophe = false});
  return out;
}

}  // namespace tervalo::engine
