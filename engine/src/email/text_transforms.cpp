#include "email/text_transforms.hpp"

#include <array>
#include <cmath>
#include <string>

#include "email/mail_text.hpp"
#include "json/json_write.hpp"
#include "utils/host.hpp"

namespace tervalo::engine {

namespace {

// A soft line break comes before a unit once a line holds this many characters, and before
// a unit that would take the line past 75, so that with the "=" of the break no line is
// longer than the 76 characters RFC 2045 allows.
constexpr std::size_t soft_break_column = 73;
constexpr std::size_t max_line_before_break = 75;

bool is_line_end(char c) {
  return c == '\n' || c == '\r';
}

bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void append_escape(std::string& out, unsigned char byte) {
  constexpr char hex[] = "0123456789ABCDEF";
  out += '=';
  out += hex[byte >> 4];
  out += hex[byte & 0x0F];
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string result;
  result.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t found; (found = text.find(from, start)) != std::string::npos;) {
    result.append(text, start, found - start);
    result += to;
    start = found + from.size();
  }
  result.append(text, start);
  text = std::move(result);
}

struct Entity {
  std::string_view name;
  std::string_view text;
};

constexpr std::array<Entity, 5> entities = {
    {{"&nbsp;", " "}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}}};

// Every entity is decoded once: "&amp;lt;" is the text "&lt;", not "<".
std::string decode_entities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool decoded = false;
    if (text[i] == '&') {
      for (const Entity& entity : entities) {
        if (text.substr(i).starts_with(entity.name)) {
          out += entity.text;
          i += entity.name.size();
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out += text[i++];
  }
  return out;
}

// Tags go, text stays: a ">" outside a tag is text ("a > b"), and so is a "<" that no ">"
// closes. Once a search for ">" has run to the end, no later "<" can be closed either, so the
// rest is copied as it stands rather than searched again for every "<" in it.
std::string remove_tags(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      const std::size_t close = html.find('>', i);
      if (close == std::string_view::npos) {
        out.append(html.substr(i));
        break;
      }
      i = close + 1;
      continue;
    }
    out += html[i++];
  }
  return out;
}

std::string collapse_line_feeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t run = 0;
  for (char c : text) {
    run = c == '\n' ? run + 1 : 0;
    if (run <= 2) out += c;
  }
  return out;
}

std::string time_text(double ms) {
  std::string text;
  if (std::isfinite(ms))
    json::append_integer(text, static_cast<std::int64_t>(ms));
  else
    text = "0";
  return text;
}

}  // namespace

std::string encodeQuotedPrintable(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  std::size_t column = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto byte = static_cast<unsigned char>(s[i]);
    if (is_line_end(s[i])) {
      // CRLF, a lone LF and a lone CR are each one line end, written as CRLF.
      i += s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
      out += "\r\n";
      column = 0;
      continue;
    }
    // A character is one unit: all the bytes of a multi-byte character are escaped together
    // and stay on one line.
    std::size_t length = 1;
    if (byte >= 0x80) {
      while (length < 4 && i + length < s.size() && is_continuation_byte(s[i + length])) ++length;
    }
    // White space right before a line end would be lost by transports that strip it.
    const bool trailing_white_space =
        (byte == ' ' || byte == '\t') && (i + 1 == s.size() || is_line_end(s[i + 1]));
    const bool escaped =
        byte == '=' || byte >= 127 || (byte < 32 && byte != '\t') || trailing_white_space;
    const std::size_t width = escaped ? 3 * length : 1;
    if (column >= soft_break_column || column + width > max_line_before_break) {
      out += "=\r\n";
      column = 0;
    }
    if (escaped) {
      for (std::size_t k = 0; k < length; ++k)
        append_escape(out, static_cast<unsigned char>(s[i + k]));
    } else {
      out += s[i];
    }
    column += width;
    i += length;
  }
  return out;
}

std::string wrapLongLines(std::string_view html, std::int32_t max_len) {
  // A limit below 1 could never cut a piece; the text stays as it is.
  if (max_len < 1) return std::string(html);
  const std::size_t limit = static_cast<std::size_t>(max_len);
  std::string out;
  out.reserve(html.size() + html.size() / limit + 1);
  bool first_line = true;
  for (std::string_view line : split_at(html, '\n')) {
    if (!first_line) out += '\n';
    first_line = false;
    while (line.size() > limit) {
      const std::string_view window = line.substr(0, limit);
      std::size_t cut = limit;
      const std::size_t angle = window.rfind('>');
      const std::size_t blank = window.rfind(' ');
      if (angle != std::string_view::npos && angle + 1 >= limit / 2) {
        cut = angle + 1;
      } else if (blank != std::string_view::npos && blank + 1 >= limit / 2) {
        cut = blank + 1;
      } else {
        // A hard cut never splits a character: it moves back to the character's start, or
        // past the character when it is the piece's first.
        while (cut > 0 && is_continuation_byte(line[cut])) --cut;
        if (cut == 0) {
          cut = 1;
          while (cut < line.size() && is_continuation_byte(line[cut])) ++cut;
          if (cut == line.size()) break;
        }
      }
      out.append(line.substr(0, cut));
      out += '\n';
      line.remove_prefix(cut);
    }
    out.append(line);
  }
  return out;
}

std::string extractInlineImages(std::string_view html) {
  constexpr std::string_view marker = "src=\"data:image/";
  constexpr std::string_view base64_marker = ";base64,";
  const std::string time = time_text(host::now_ms());
  std::size_t counter = 0;
  std::string out;
  std::string images = "[";
  out.reserve(html.size());
  std::size_t position = 0;
  for (std::size_t found; (found = html.find(marker, position)) != std::string_view::npos;) {
    out.append(html.substr(position, found - position));
    const std::size_t data = found + 5;  // at "data:"
    const std::size_t base64 = html.find(base64_marker, data);
    const std::size_t payload =
        base64 == std::string_view::npos ? base64 : base64 + base64_marker.size();
    const std::size_t quote = payload == std::string_view::npos ? payload : html.find('"', payload);
    if (quote == std::string_view::npos) {
      out.append(marker);
      position = found + marker.size();
      continue;
    }
    ++counter;
    std::string content_id = "inline-image-" + time + "-" + std::to_string(counter) + "@ostrell";
    if (images.size() > 1) images += ',';
    images += "{\"contentId\":";
    json::append_string_literal(images, content_id);
    images += ",\"data\":";
    json::append_string_literal(images, html.substr(payload, quote - payload));
    images += ",\"mimeType\":";
    json::append_string_literal(images, html.substr(data, base64 - data));
    images += '}';
    out += "src=\"cid:";
    out += content_id;
    out += '"';
    position = quote + 1;
  }
  out.append(html.substr(position));
  images += ']';
  std::string answer = "{\"html\":";
  json::append_string_literal(answer, out);
  answer += ",\"images\":";
  answer += images;
  answer += '}';
  return answer;
}

std::string htmlToText(std::string_view html) {
  std::string text(html);
  replace_all(text, "<br>", "\n");
  replace_all(text, "<br/>", "\n");
  replace_all(text, "<br />", "\n");
  replace_all(text, "</p>", "\n\n");
  replace_all(text, "</div>", "\n");
  replace_all(text, "</li>", "\n");
  replace_all(text, "<li>", "\u2022 ");
  const std::string decoded = decode_entities(remove_tags(text));
  return std::string(trim_white_space(collapse_line_feeds(decoded)));
}

}  // namespace tervalo::engine
