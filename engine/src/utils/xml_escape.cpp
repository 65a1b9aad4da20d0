/*
 * Writes text for XML, dropping the control bytes XML 1.0 forbids. & and < are always replaced,
 * while >, " and ' are replaced as the XmlEscapes flags choose; escapeXml and
 * escape_xml_keeping_apostrophe are fixed choices of those flags.
 */
#include "utils/xml_escape.hpp"

namespace tervalo::engine {

namespace {

// XML 1.0 allows no control characters but tab, line feed and carriage return.
bool is_forbidden_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Works on bytes: every byte of a multi-byte UTF-8 character is 0x80 or above and passes through
  // unchanged.
  return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

}  // namespace

void append_xml_escaped(std::string& out, std::string_view s, XmlEscapes escapes) {
  for (char c : s) {
    if (is_forbidden_control(c)) continue;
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
