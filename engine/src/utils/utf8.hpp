#pragma once
// UTF-8 walking for the operations that count or cut by characters rather than bytes.
// Texts reaching the engine through the glue are valid UTF-8; a stray byte still reads as
// one U+FFFD character so nothing is lost or crashes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tervalo::engine {

class Utf8Reader {
 public:
  explicit Utf8Reader(std::string_view text) : text_(text) {}
  bool done() const { return position_ >= text_.size(); }
  // The byte offset of the next character.
  std::size_t position() const { return position_; }
  // The next character; an invalid or cut sequence gives U+FFFD and skips one byte.
  char32_t next() {
    // Most text is ASCII, a byte that is a character of its own.
    if (position_ < text_.size() && static_cast<unsigned char>(text_[position_]) < 0x80) {
      return static_cast<unsigned char>(text_[position_++]);
    }
    return next_sequence();
  }

 private:
  char32_t next_sequence();

  std::string_view text_;
  std::size_t position_ = 0;
};

void append_utf8(std::string& out, char32_t c);

bool is_valid_utf8(std::string_view text);

// Writes the UTF-16 code units of text to units, which has room for text.size() of them (never
// too few), and answers how many it wrote; nullopt when text is not well-formed UTF-8.
std::optional<std::size_t> utf8_to_utf16(std::string_view text, char16_t* units);

std::size_t count_characters(std::string_view text);

// The longest prefix of at most max_bytes bytes that ends on a character boundary.
std::string_view prefix_of_whole_characters(std::string_view text, std::size_t max_bytes);

}  // namespace tervalo::engine
