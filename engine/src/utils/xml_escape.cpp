#include "utils/xml_escape.hpp"

namespace tervalo::engine {

namespace {

// XML 1.0 allows no control characters but tab, line feed and carriage return, not even
// as character references: a written text holding one is no longer well-formed, so they
// are dropped.
bool is_forbidden_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

std::string escape(std::string_view s, bool escape_apostrophe) {
  std::string out;
  out.reserve(s.size());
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
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += escape_apostrophe ? "&apos;" : "'";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string escapeXml(std::string_view s) {
  return escape(s, true);
}

std::string escape_xml_keeping_apostrophe(std::string_view s) {
  return escape(s, false);
}

}  // namespace tervalo::engine
