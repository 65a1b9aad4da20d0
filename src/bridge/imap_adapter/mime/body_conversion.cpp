#include "bridge/imap_adapter/mime/body_conversion.hpp"

#include <charconv>
#include <cstdint>

#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace tervalo {
namespace {

// Tags after which the text goes on in a new line.
bool ends_a_line(std::string_view tag_name) {
  for (std::string_view block :
       {"br", "p", "div", "tr", "li", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote"}) {
    if (tag_name == block) return true;
  }
  return false;
}

void append_entity(std::string& out, std::string_view entity) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\u00a0"},
  };
  for (const auto& [name, text] : kNamed) {
    if (entity == name) {
      out += text;
      return;
    }
  }
  if (entity.size() > 1 && entity[0] == '#') {
    const bool hex = entity[1] == 'x' || entity[1] == 'X';
    const std::string_view digits = entity.substr(hex ? 2 : 1);
    std::uint32_t code_point = 0;
    const auto [end, failed] =
        std::from_chars(digits.data(), digits.data() + digits.size(), code_point, hex ? 16 : 10);
    if (failed == std::errc() && end == digits.data() + digits.size() && code_point <= 0x10FFFF &&
        (code_point < 0xD800 || code_point > 0xDFFF) && code_point != 0) {
      append_utf8(out, code_point);
      return;
    }
  }
  out += '&';
  out += entity;
  out += ';';
}

// Where the closing tag "</name" begins at or after `from`, in any letter case; the end of the
// document when there is none. Compared in place, so that each byte is looked at a bounded
// number of times however many such tags the document opens.
std::size_t closing_tag(std::string_view html, std::size_t from, std::string_view name) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos;
       at = html.find("</", at + 1)) {
    if (starts_with_ignoring_ascii_case(html.substr(at + 2), name)) return at;
  }
  return html.size();
}

// An entity ends with a ";" at most this many bytes after its "&" (the longest this converter
// decodes, "&#1114111;", ends nine after). A ";" further away ends no entity, so the search for
// it stops here instead of running on through the document for every lone "&".
constexpr std::size_t kEntityReach = 10;

}  // namespace

std::string html_to_text(std::string_view html) {
  std::string text;
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '<') {
      const std::size_t close = html.find('>', i);
      if (close == std::string_view::npos) break;
      std::string_view tag = html.substr(i + 1, close - i - 1);
      const bool closing = tag.starts_with('/');
      if (closing) tag.remove_prefix(1);
      const std::size_t name_end = tag.find_first_of(" \t\r\n/");
      const std::string name = ascii_lowercase(tag.substr(0, name_end));
      i = close + 1;
      if (!closing && (name == "script" || name == "style")) {
        // Their content is no text of the message.
        i = closing_tag(html, i, name);
      } else if (ends_a_line(name) && (closing || name == "br")) {
        text += '\n';
      }
    } else if (c == '&') {
      const std::size_t semicolon = html.substr(i, kEntityReach + 1).find(';');
      if (semicolon == std::string_view::npos) {
        text += c;
        ++i;
      } else {
        append_entity(text, html.substr(i + 1, semicolon - 1));
        i += semicolon + 1;
      }
    } else {
      text += c;
      ++i;
    }
  }
  return to_valid_utf8(text);
}

std::string text_to_html(std::string_view text) {
  std::string html;
  html.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        html += "<br>\n";
        break;
      case '\n':
        html += "<br>\n";
        break;
      default:
        html += text[i];
    }
  }
  return html;
}

}  // namespace tervalo
