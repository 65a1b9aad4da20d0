#include "utils/xml_escape.hpp"

namespace tervalo::engine {

namespace {

std::string escape(std::string_view s, bool escape_apostrophe) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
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
