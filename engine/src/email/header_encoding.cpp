#include "email/header_encoding.hpp"

#include <algorithm>

#include "email/address_list.hpp"
#include "email/mail_text.hpp"

namespace tervalo::engine {

namespace {

constexpr std::size_t max_line = 76;
constexpr std::string_view word_start = "=?UTF-8?Q?";
constexpr std::string_view word_end = "?=";
constexpr std::size_t word_overhead = word_start.size() + word_end.size();
// A word alone on a folded line: the line's leading blank, the word, at most 76 characters.
constexpr std::size_t full_word_payload = max_line - 1 - word_overhead;
// Below this much room a word is not started on the current line.
constexpr std::size_t least_payload = 12;

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The characters RFC 2047 allows unencoded in a word that stands for a display name, the
// strictest of its contexts, so the same words serve subjects and names.
bool stands_as_itself(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' ||
         c == '*' || c == '+' || c == '-' || c == '/';
}

std::size_t character_length(std::string_view text, std::size_t i) {
  std::size_t length = 1;
  while (i + length < text.size() && length < 4 &&
         (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
    ++length;
  return length;
}

std::string q_encoded(std::string_view character) {
  if (character == " ") return "_";
  if (character.size() == 1 && stands_as_itself(character[0])) return std::string(character);
  constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : character) {
    const auto byte = static_cast<unsigned char>(c);
    encoded += '=';
    encoded += hex[byte >> 4];
    encoded += hex[byte & 0x0F];
  }
  return encoded;
}

// A header value as tokens that are never broken, separated by a blank or, where the next
// token would pass the line length, by a folding line break.
class FoldedValue {
 public:
  explicit FoldedValue(std::string_view name) : column_(name.size() + 2) {}

  // Room for the next token on the current line, after its separating blank.
  std::size_t room() const {
    const std::size_t used = column_ + (value_.empty() ? 0 : 1);
    return used >= max_line ? 0 : max_line - used;
  }

  void append(std::string_view token) {
    if (!value_.empty()) {
      if (token.size() > room()) {
        value_ += "\r\n ";
        column_ = 1;
      } else {
        value_ += ' ';
        ++column_;
      }
    }
    attach(token);
  }

  // Text that sticks to the token before it, such as a list comma.
  void attach(std::string_view text) {
    value_ += text;
    column_ += text.size();
  }

  std::string take() { return std::move(value_); }

 private:
  std::string value_;
  std::size_t column_;
};

// Encoded words never split a character; decoders join adjacent words without the blank.
void append_encoded_words(FoldedValue& value, std::string_view text) {
  std::size_t capacity = value.room() >= word_overhead + least_payload
                             ? value.room() - word_overhead
                             : full_word_payload;
  capacity = std::min(capacity, full_word_payload);
  std::string payload;
  const auto close_word = [&] {
    value.append(std::string(word_start) + payload + std::string(word_end));
    payload.clear();
    capacity = full_word_payload;
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = character_length(text, i);
    const std::string encoded = q_encoded(text.substr(i, length));
    if (!payload.empty() && payload.size() + encoded.size() > capacity) close_word();
    payload += encoded;
    i += length;
  }
  if (!payload.empty()) close_word();
}

void append_address(FoldedValue& value, std::string_view address) {
  const std::size_t open = address.find('<');
  if (!is_ascii(address) && open != std::string_view::npos &&
      address.find('>', open) != std::string_view::npos) {
    const std::string_view name = trim_character(trim_white_space(address.substr(0, open)), '"');
    if (!name.empty() && !is_ascii(name)) {
      append_encoded_words(value, name);
      value.append(address.substr(open));
      return;
    }
  }
  // An address itself cannot be encoded; it is written as it is.
  value.append(address);
}

}  // namespace

std::string withoutLineEnds(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

std::string encodeHeaderText(std::string_view name, std::string_view value) {
  std::string text = withoutLineEnds(value);
  if (is_ascii(text)) return text;
  FoldedValue folded(name);
  append_encoded_words(folded, text);
  return folded.take();
}

std::string encodeAddressHeader(std::string_view name, std::string_view list) {
  std::string text = withoutLineEnds(list);
  if (is_ascii(text)) return text;
  FoldedValue folded(name);
  bool first = true;
  for (std::string_view address : splitAddressList(text)) {
    if (!first) folded.attach(",");
    first = false;
    append_address(folded, address);
  }
  return folded.take();
}

}  // namespace tervalo::engine
