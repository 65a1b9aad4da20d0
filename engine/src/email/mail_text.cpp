/*
 * Trims, compares, splits and parses text for the mail operations. Only the white-space trimming
 * decodes UTF-8, through Utf8Reader, so multi-byte spaces are recognised at either end; every
 * other helper works byte by byte and changes or compares ASCII only. Returned string_views point
 * into the text passed in and live only as long as it.
 */
#include "email/mail_text.hpp"

#include <charconv>

#include "utils/utf8.hpp"

namespace tervalo::engine {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Byte length of the white space character that ends text; 0 when it ends otherwise.
std::size_t trailing_white_space_length(std::string_view text) {
  if (text.empty()) return 0;
  if (static_cast<unsigned char>(text.back()) < 0x80)
    return is_ascii_white_space(text.back()) ? 1 : 0;
  // A non-ASCII last byte is a continuation or lead byte, so the scan steps back over continuation
  // bytes (10xxxxxx) to the lead byte and decodes one character from there; for a text ending in
  // U+3000 the three bytes E3 80 80 give 3.
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  Utf8Reader reader(text.substr(start));
  // The length counts only when the decoded character is white space and its decoding used exactly
  // the bytes up to the end, so a cut-off sequence at the end is left in place.
  return is_white_space(reader.next()) && reader.position() == text.size() - start
             ? text.size() - start
             : 0;
}

}  // namespace

bool is_ascii_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim_start_white_space(std::string_view text) {
  Utf8Reader reader(text);
  while (!reader.done()) {
    const std::size_t start = reader.position();
    // The first non-white character's start is kept, so the result begins at a whole character;
    // all-white text gives the empty view.
    if (!is_white_space(reader.next())) return text.substr(start);
  }
  return {};
}

std::string_view trim_white_space(std::string_view text) {
  text = trim_start_white_space(text);
  while (const std::size_t length = trailing_white_space_length(text)) text.remove_suffix(length);
  return text;
}

std::string_view trim_character(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only text is lowered, so an upper-case letter in lower_prefix never matches a letter.
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

std::string ascii_lower_case(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Empty text gives one empty piece, and "a,,b" gives "a", "", "b".
std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // After the one "+" is removed the next byte must be a digit, so "+-1", "++1", "" and "+" all
  // fail.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars must consume the whole text, so "12a" fails, and a value beyond 64 bits returns an
  // error instead of wrapping.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace tervalo::engine
